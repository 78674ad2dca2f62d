#include "core/line_reader.h"

#include "platform/sys/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Enough for a longest line and its line feed, and never less than a block worth a read.
constexpr size_t BLOCK_SIZE = 65536;

}  // namespace

LINE_READER::LINE_READER(FILE* stream, size_t max_length)
  : stream_(stream), max_length_(max_length), block_(std::max(BLOCK_SIZE, max_length + 1)), data_(block_.data())
{
}

LINE_READER::LINE_READER(std::string_view text, size_t max_length)
  : max_length_(max_length), data_(text.data()), filled_(text.size()), at_end_(true)
{
}

LINE_READER::RESULT LINE_READER::next(std::string_view& line)
{
  if (error_ != 0) {
    return FAILED;
  }
  for (;;) {
    const char* start = data_ + pos_;
    const size_t available = filled_ - pos_;
    // A line feed past the length would end a line that is too long.
    const size_t span = std::min(available, max_length_ + 1);
    const void* feed = span > 0 ? std::memchr(start, '\n', span) : nullptr;
    if (feed != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(feed) - start);
      pos_ += length + 1;
      ++number_;
      line = std::string_view(start, length);
      return LINE;
    }
    if (available > max_length_) {
      ++number_;
      return TOO_LONG;
    }
    if (at_end_) {
      if (available == 0) {
        return END;
      }
      pos_ = filled_;
      ++number_;
      line = std::string_view(start, available);
      return LINE;
    }
    if (!fill()) {
      return FAILED;
    }
  }
}

// Moves the rest of the block to its start and reads on behind it.
bool LINE_READER::fill()
{
  const size_t available = filled_ - pos_;
  std::memmove(block_.data(), block_.data() + pos_, available);
  pos_ = 0;
  filled_ = available;
  const size_t room = block_.size() - filled_;
  errno = 0;
  const size_t got = std::fread(block_.data() + filled_, 1, room, stream_);
  filled_ += got;
  if (got < room) {
    if (std::ferror(stream_)) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    at_end_ = true;
  }
  return true;
}

std::string LINE_READER::reason() const
{
  char text[256];
  return format_system_error(text, sizeof text, error_);
}
