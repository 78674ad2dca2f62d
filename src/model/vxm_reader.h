// The reader of measurement files: fills a slot line by line from a .VXM file, the current
// sections and the tags of older files alike. Every count, index and length in the file is
// checked before it is used; a bad file ends with one report naming the file and the line.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

class SOURCE;
struct SPUR_TABLE;
struct FLOOR_TABLE;
struct AUX_TRACE;

// The most samples a loaded phase record holds. A file whose phase block is longer is read up to
// it and the load ends truncated, keeping what was read.
extern std::atomic<int> vxm_max_record_length;

enum class VXM_READ {
  END_OF_FILE,   // every line read; finish() completes the plot
  FAILED,        // reported; the plot is to be closed
  TRUNCATED,     // the phase block was longer than the record may be; reported, the plot keeps what was read
  ABORTED,       // the slot's command word asked for a stop
};

class VXM_READER {
 public:
  explicit VXM_READER(SOURCE& plot);
  ~VXM_READER();
  VXM_READER(const VXM_READER&) = delete;
  VXM_READER& operator=(const VXM_READER&) = delete;

  // Opens the plot's file path when it is a regular file; false, reported, when it is not or
  // cannot be opened. It takes no lock, and the open cannot wait.
  bool open();
  // Reads and handles every line. The caller holds the plot's lock once; it is released while
  // each line is read from the file, so the plot can be drawn as it grows.
  VXM_READ read_lines();
  // The end-of-file steps: floor signs, console lines from their attributes. A file that ends
  // inside a block is reported with what it lacks, and the load is not announced. False,
  // reported, when the file held neither a phase sample nor a noise stage.
  bool finish();
  void close();
  int line_number() const { return lines; }

 private:
  // STOP_CUT: a header announces more lines than the rest of the file holds; reading ends there
  // as at the end of the file.
  enum STEP { GO_ON, STOP_FAILED, STOP_TRUNCATED, STOP_CUT };
  enum LINE { LINE_READ, LINE_END, LINE_TOO_LONG, LINE_ERROR };

  LINE next_line(char** line);
  // Counts bytes of the file as read, in the slot's work too.
  void consume(int64_t bytes);
  int64_t lines_left() const;
  int64_t lines_announced() const;
  bool describe_shortfall(char* text, size_t size) const;
  STEP handle_line(char* line);
  STEP phase_line(char* line);
  STEP noise_line(char* line);
  STEP raw_line(char* line);
  void spur_line(const char* line, SPUR_TABLE& spurs);
  void floor_line(const char* line, FLOOR_TABLE& floor);
  void aux_line(const char* line);
  STEP tag_line(char* line);
  STEP phase_header(const char* tag, char* args);
  STEP noise_header(const char* tag, char* args);
  STEP stage_header(const char* tag, char* args);
  STEP spur_header(const char* tag, char* args, const SPUR_TABLE& spurs, int* expected);
  STEP floor_header(const char* tag, char* args, const FLOOR_TABLE& floor, int* expected, bool* negative);
  STEP aux_header(char* args);
  STEP bad_header(const char* tag, const char* args);
  STEP bad_entry(const char* kind, char* line);
  bool stage_open() const;
  void close_stage_bin();

  SOURCE& s;
  FILE* file = nullptr;
  std::vector<char> buffer;
  size_t pos = 0;
  size_t filled = 0;
  bool at_end = false;
  int64_t file_size = INT64_MAX;
  int64_t consumed = 0;
  int lines = 0;
  bool unended_line = false;   // the line read last is the file's last and lacks its line feed
  bool recognized = false;     // a line of the file was taken as a measurement file's line
  char cut_text[96] = {};      // what a STOP_CUT left unread

  int64_t phase_lines = 0;   // phase lines the block's header still announces
  int64_t phase_announced = 0;
  int stage = 0;          // the noise stage being filled
  bool stage_filling = false;
  int bin = 0;            // its bin
  int raw_pending = 0;    // raw-channel lines still expected for that bin
  int pm_spur_lines = 0;
  int am_spur_lines = 0;
  int pm_floor_lines = 0;
  int am_floor_lines = 0;
  int64_t aux_lines = 0;
  AUX_TRACE* aux_trace = nullptr;   // the trace the auxiliary lines fill; null for a skipped block
  bool pm_floor_negative = false;
  bool am_floor_negative = false;
};
