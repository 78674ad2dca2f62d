// LINE_READER: a text read one line at a time, each line at most a given length. The reader holds
// one block of the file, never more, and stops at a line longer than the length where it finds it,
// without reading on to the line's end: a file of one huge line costs a block of memory and time.
// A failed read is told apart from the end of the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class LINE_READER {
public:
  enum RESULT {
    LINE,       // a line, without its line feed (a carriage return before it stays)
    TOO_LONG,   // the line has more than the length: reading ends here
    END,        // the end of the text
    FAILED,     // a read failed (reason() says why): reading ends here
  };

  // Lines of the stream from where it stands; the stream stays the caller's.
  LINE_READER(FILE* stream, size_t max_length);
  // Lines of the text, which must outlive the reader.
  LINE_READER(std::string_view text, size_t max_length);

  // The next line in line, valid until the next call. A last line without a line feed counts.
  RESULT next(std::string_view& line);
  // The number of the line last given or refused as too long, from 1; 0 before the first.
  int number() const { return number_; }
  // Whether a read failed, and the system's text for its error.
  bool failed() const { return error_ != 0; }
  std::string reason() const;

private:
  bool fill();

  FILE* stream_ = nullptr;
  size_t max_length_;
  std::vector<char> block_;
  const char* data_ = nullptr;   // the text, or the block
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool at_end_ = false;
  int error_ = 0;
  int number_ = 0;
};
