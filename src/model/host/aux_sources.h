// The auxiliary data sources: serial data loggers whose text lines feed auxiliary traces of
// running plots. A run binds each enabled auxiliary channel of the acquisition options to a
// source (a serial port); channels and runs naming the same port text share one source, which
// closes when its last user goes. Every 100 ms the main window's timer drains the complete lines
// each source received and hands each line to its users, which take the n-th number of it.
// Main thread.
#pragma once

#include <memory>

#include "model/acquisition_options.h"

class COMPORT;
struct VXL_ACQ;
struct AUX_PORT;

inline constexpr int MAX_AUX_SOURCES = 16;
inline constexpr int MAX_RUN_AUX_SOURCES = AUX_CHANNEL_ROWS;
inline constexpr int AUX_PORT_USERS = 36;
inline constexpr int AUX_PORT_TEXT_SIZE = 260;
inline constexpr int AUX_LINE_SIZE = 1024;
inline constexpr int AUX_LINE_CUT = 1021;   // a longer line is ended there

// One auxiliary channel as a run uses it, copied from its row of the acquisition options.
struct AUX_CHANNEL_SETTINGS {
  char name[1024];        // trace name, trailing blanks removed
  int field;              // which number of a line is the value, from 1
  double scale;
  char format[1023];
  char unit[1025];
  double center;
  double span_per_div;
  double alpha;
  char source[1023];      // the data source's port text
  char qualifier[1025];   // lines holding it (any case) are not used; trailing blanks removed
};

// What a run holds: its channels' settings and the source each enabled channel is bound to.
struct RUN_AUX_SOURCES {
  AUX_CHANNEL_SETTINGS settings[MAX_RUN_AUX_SOURCES] = {};
  AUX_PORT* ports[MAX_RUN_AUX_SOURCES] = {};
};

struct AUX_PORT {
  AUX_PORT();
  ~AUX_PORT();

  std::unique_ptr<COMPORT> port;       // null when closed
  char error[AUX_PORT_TEXT_SIZE] = {};
  char port_string[AUX_PORT_TEXT_SIZE] = {};
  char line[AUX_LINE_SIZE] = {};       // the line being received, then the last complete line
  int line_length = 0;
  int skip_lines = 0;                  // complete lines still to be dropped
  VXL_ACQ* users[AUX_PORT_USERS] = {};
  int user_rows[AUX_PORT_USERS] = {};

  bool in_use() const;
  // Opens port_string at 115200 baud, 8 bits, unless the text carries its own mode.
  bool open();
  void close();
  // Reads what has come; true when a complete, non-empty line is ready in `line`. A read error
  // closes the port (reported with report).
  bool read_line(bool report);
};

extern AUX_PORT aux_sources[MAX_AUX_SOURCES];

// Binds the enabled channels of a new run to their sources, opening those not open yet. False,
// reported, when a source cannot be had; the caller then releases the run.
bool open_aux_ports(VXL_ACQ* request);
// Unbinds a run; a source without users left is closed.
void release_aux_ports(VXL_ACQ* request);
// One row of the acquisition options into a run's settings.
void copy_aux_channel_settings(const AUX_CHANNEL_OPTIONS& row, AUX_CHANNEL_SETTINGS* settings);
// Hands the port's current line to every user.
void poll_aux_port(AUX_PORT* port, bool report);
// Timer 4: drains every source that has a user.
void poll_aux_sources();
