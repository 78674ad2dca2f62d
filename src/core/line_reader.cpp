#include "core/line_reader.h"

#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Enough for a longest line and its line end, and never less than a block worth a read.
constexpr size_t BLOCK_SIZE = 65536;

}  // namespace

LINE_READER::LINE_READER(FILE* stream, size_t max_length, size_t max_size)
  : stream_(stream), max_length_(max_length), max_size_(std::min(max_size, MAX_SIZE)),
    block_size_(std::max(BLOCK_SIZE, max_length + 2)), block_(std::make_unique_for_overwrite<char[]>(block_size_)),
    data_(block_.get())
{
}

LINE_READER::LINE_READER(std::string_view text, size_t max_length, size_t max_size)
  : max_length_(max_length), max_size_(std::min(max_size, MAX_SIZE)), data_(text.data()), filled_(text.size()),
    at_end_(true)
{
  if (text.size() > max_size_) {
    error_ = EFBIG;
    too_large_ = true;
  }
}

LINE_READER::RESULT LINE_READER::next(std::string_view& line)
{
  if (error_ != 0) {
    return FAILED;
  }
  for (;;) {
    const char* start = data_ + pos_;
    const size_t available = filled_ - pos_;
    // A line feed past the length and a carriage return would end a line that is too long.
    const size_t span = std::min(available, max_length_ + 2);
    const void* feed = span > 0 ? std::memchr(start, '\n', span) : nullptr;
    if (feed != nullptr) {
      const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - start);
      const size_t length = end > 0 && start[end - 1] == '\r' ? end - 1 : end;
      ++number_;
      if (length > max_length_) {
        return TOO_LONG;
      }
      pos_ += end + 1;
      line = std::string_view(start, length);
      return LINE;
    }
    if (available > max_length_ + 1) {
      ++number_;
      return TOO_LONG;
    }
    if (at_end_) {
      if (available == 0) {
        return END;
      }
      // A carriage return at the end of the text ends the last line as one before a line feed does.
      const size_t length = start[available - 1] == '\r' ? available - 1 : available;
      ++number_;
      if (length > max_length_) {
        return TOO_LONG;
      }
      pos_ = filled_;
      line = std::string_view(start, length);
      return LINE;
    }
    if (!fill()) {
      return FAILED;
    }
  }
}

// Moves the rest of the block to its start and reads on behind it, up to one byte past the size.
bool LINE_READER::fill()
{
  const size_t available = filled_ - pos_;
  std::memmove(block_.get(), block_.get() + pos_, available);
  pos_ = 0;
  filled_ = available;
  const size_t room = std::min(block_size_ - filled_, max_size_ + 1 - taken_);
  errno = 0;
  const size_t got = std::fread(block_.get() + filled_, 1, room, stream_);
  filled_ += got;
  taken_ += got;
  if (taken_ > max_size_) {
    error_ = EFBIG;
    too_large_ = true;
    return false;
  }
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
  if (too_large_) {
    return size_refusal(0, max_size_);
  }
  char text[256];
  return format_system_error(text, sizeof text, error_);
}
