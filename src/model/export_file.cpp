#include "model/export_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <system_error>
#include <strings.h>

#include "core/c_locale.h"

char export_separator(const char* path)
{
  const size_t n = path != nullptr ? std::strlen(path) : 0;
  return n >= 5 && strcasecmp(path + n - 4, ".csv") == 0 ? ',' : ' ';
}

bool EXPORT_FILE::open(const char* path)
{
  stop_writer();
  used = 0;
  writer_error = 0;
  first_error = 0;
  ok = file.open(path);
  if (!ok) {
    report_open_for_writing_failed(path, errno);
    return false;
  }
  if (block == nullptr) {
    block = std::make_unique_for_overwrite<char[]>(BLOCK_SIZE);
    written = std::make_unique_for_overwrite<char[]>(BLOCK_SIZE);
  }
  return true;
}

bool EXPORT_FILE::printf(const char* fmt, ...)
{
  if (!ok) {
    return false;
  }
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const size_t room = BLOCK_SIZE - used;
  const int n = c_vsnprintf(block.get() + used, room, fmt, args);
  va_end(args);
  if (n < 0) {
    const int error = errno;
    va_end(again);
    return note_error(error);
  }
  const auto size = static_cast<size_t>(n);
  if (size < room) {
    va_end(again);
    used += size;
    return true;
  }
  if (!hand_on()) {
    va_end(again);
    return false;
  }
  if (size < BLOCK_SIZE) {
    c_vsnprintf(block.get(), BLOCK_SIZE, fmt, again);
    va_end(again);
    used = size;
    return true;
  }
  std::string long_text(size + 1, '\0');
  c_vsnprintf(long_text.data(), long_text.size(), fmt, again);
  va_end(again);
  return write(long_text.data(), size);
}

bool EXPORT_FILE::write(const void* data, size_t size)
{
  if (!ok) {
    return false;
  }
  if (size > BLOCK_SIZE - used && !hand_on()) {
    return false;
  }
  if (size >= BLOCK_SIZE) {
    return wait_for_writer() && (file.write_through(data, size) || note_error(errno));
  }
  std::memcpy(block.get() + used, data, size);
  used += size;
  return true;
}

char* EXPORT_FILE::room(size_t size)
{
  if (size > BLOCK_SIZE - used) {
    hand_on();
  }
  return ok ? block.get() + used : nullptr;
}

bool EXPORT_FILE::hand_on()
{
  if (!ok || used == 0) {
    used = 0;
    return ok;
  }
  ok = wait_for_writer();
  if (ok && !writer.joinable()) {
    try {
      writer = std::thread(&EXPORT_FILE::write_blocks, this);
    } catch (const std::system_error&) {
      // Without a thread of its own the file is written here.
      const bool written_here = file.write_through(block.get(), used) || note_error(errno);
      used = 0;
      return written_here;
    }
  }
  if (ok) {
    std::swap(block, written);
    const std::lock_guard hold(mutex);
    handed = used;
    changed.notify_all();
  }
  used = 0;
  return ok;
}

bool EXPORT_FILE::wait_for_writer()
{
  std::unique_lock hold(mutex);
  changed.wait(hold, [this] { return handed == 0; });
  return writer_error == 0 || note_error(writer_error);
}

void EXPORT_FILE::write_blocks()
{
  std::unique_lock hold(mutex);
  for (;;) {
    changed.wait(hold, [this] { return handed > 0 || ending; });
    if (handed == 0) {
      return;
    }
    const size_t size = handed;
    hold.unlock();
    const int error = file.write_through(written.get(), size) ? 0 : errno;
    hold.lock();
    if (writer_error == 0) {
      writer_error = error;
    }
    handed = 0;
    changed.notify_all();
  }
}

void EXPORT_FILE::stop_writer()
{
  if (!writer.joinable()) {
    return;
  }
  {
    const std::lock_guard hold(mutex);
    ending = true;
    changed.notify_all();
  }
  writer.join();
  ending = false;
}

bool EXPORT_FILE::point(double a, double b, char separator)
{
  return separator == ',' ? printf("%.16lE, %.16lE\n", a, b) : printf("%.16lE %.16lE\n", a, b);
}

bool EXPORT_FILE::commit() { return finish(true); }

bool EXPORT_FILE::commit_new() { return finish(false); }

bool EXPORT_FILE::finish(bool replace)
{
  ok = hand_on() && wait_for_writer();
  stop_writer();
  if (!ok) {
    const int error = first_error != 0 ? first_error : EIO;
    discard();
    errno = error;
    return false;
  }
  ok = replace ? file.commit() : file.commit_new();
  return ok;
}

bool EXPORT_FILE::note_error(int error)
{
  if (first_error == 0) {
    first_error = error != 0 ? error : EIO;
  }
  ok = false;
  return false;
}

void EXPORT_FILE::discard()
{
  stop_writer();
  file.discard();
  used = 0;
  ok = false;
}
