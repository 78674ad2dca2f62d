// What the Calvaro measurement engine asks of the host: its lock over the noise records, the
// records of each spectrum stage, the floor and spur tables, the stability samples, the run's
// gate, finish and timer, and its reports. The plug-in's binding implements it over the host's
// services; tests implement it with a recorder.
#pragma once

#include "common/spur_record.h"
#include "vxl/vxl.h"

#include <cstdint>
#include <string>

// The host's columns of one spectrum stage (any may be null when not measured).
struct STAGE_RECORD {
    double* pm = nullptr;
    double* pm_floor = nullptr;
    double* am = nullptr;
    double* am_floor = nullptr;
    uint8_t* updated = nullptr;
    int* averages = nullptr;
};

// One kind's floor table as the host hands it out: levels (dB), offsets (Hz) and the count.
struct FLOOR_RECORD {
    double* levels = nullptr;
    double* offsets = nullptr;
    int* count = nullptr;
};

class ENGINE_HOST {
public:
    virtual ~ENGINE_HOST() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool alloc_stage_records(int stage, int bins, int first_visible, int last_visible,
                                     const double* offsets) = 0;
    virtual STAGE_RECORD stage_records(int stage) = 0;
    // The raw (per-channel, unaveraged) PM or AM column of a stage, null when not kept.
    virtual double* raw_channel_records(int stage, bool am, int channel) = 0;
    virtual void failure(const std::string& text) = 0;
    virtual void debug(const std::string& text) = 0;

    // What the whole engine asks beyond the spectrum segments; a host that serves only segments
    // keeps these answers of a run that has nothing.
    // The run's noise record: measurement flags, stage count, raw channel count.
    virtual bool alloc_fpn_records(int /*flags*/, int /*stages*/, int /*raw_channels*/) { return false; }
    // The stage's first visible bin and visible bin count; false when it has none.
    virtual bool stage_visible_range(int /*stage*/, int* /*first_bin*/, int* /*bins*/) { return false; }
    // The floor and spur tables; each returns the tables' capacity.
    virtual int floor_records(FLOOR_RECORD& /*pm*/, FLOOR_RECORD& /*am*/) { return 0; }
    virtual int spur_records(SPUR_RECORD& /*pm*/, SPUR_RECORD& /*am*/) { return 0; }
    // The stability path.
    virtual bool alloc_timing_records() { return false; }
    virtual bool timing_acquisition_done() { return true; }
    virtual void phase_diff_sample(int /*channel*/, double /*seconds*/) {}
    // Hands the run's options, as the engine wrote them, to the host.
    virtual bool update_acquisition_parameters() { return false; }
    // The run: its start gate, its command (VXL_CMD_STOP to stop), its end and the host timer's
    // microseconds.
    virtual bool acquisition_gate() { return false; }
    virtual int thread_command() { return VXL_CMD_STOP; }
    virtual bool finish_acquisition(int /*code*/) { return false; }
    virtual int64_t elapsed_us() { return 0; }
    virtual void warning(const std::string& text) { failure(text); }
    virtual void status(const std::string& text) { debug(text); }
};

// A report line formatted like printf.
std::string engine_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
