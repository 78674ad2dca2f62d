// LINE_READER: a text read one line at a time, each line at most a given length and the text at
// most a given size. The reader holds one block of the file, never more, and stops at a line
// longer than the length where it finds it, without reading on to the line's end: a file of one
// huge line costs a block of memory and time. It stops as well once the text passes its size,
// which bounds the time a file of countless short lines costs, also when the file's size could not
// be known beforehand. A failed read is told apart from the end of the file.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class LINE_READER {
public:
  enum RESULT {
    LINE,       // a line, without its line end (a line feed, or a carriage return and a line feed, or
                // at the end of the text a carriage return)
    TOO_LONG,   // the line has more than the length: reading ends here
    END,        // the end of the text
    FAILED,     // a read failed, or the text passed its size (reason() says which): reading ends here
  };

  // The largest size a reader takes: the number of any line fits an int.
  static constexpr size_t MAX_SIZE = INT_MAX - 1;

  // Lines of the stream from where it stands, at most max_size bytes (up to MAX_SIZE) of it; the
  // stream stays the caller's.
  LINE_READER(FILE* stream, size_t max_length, size_t max_size);
  // Lines of the text, which must outlive the reader; a text longer than max_size fails at once.
  LINE_READER(std::string_view text, size_t max_length, size_t max_size);

  // The next line in line, valid until the next call. A last line without a line feed counts.
  RESULT next(std::string_view& line);
  // The number of the line last given or refused as too long, from 1; 0 before the first.
  int number() const { return number_; }
  // Whether a read failed or the text passed its size, and the text that says why.
  bool failed() const { return error_ != 0; }
  std::string reason() const;

private:
  bool fill();

  FILE* stream_ = nullptr;
  size_t max_length_;
  size_t max_size_;
  size_t block_size_ = 0;
  std::unique_ptr<char[]> block_;   // not cleared: only what a read put there is looked at
  const char* data_ = nullptr;      // the text, or the block
  size_t pos_ = 0;
  size_t filled_ = 0;
  size_t taken_ = 0;                // bytes of the stream read so far
  bool at_end_ = false;
  int error_ = 0;
  bool too_large_ = false;
  int number_ = 0;
};
