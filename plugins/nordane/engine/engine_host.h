// What the Nordane's measurement engine asks of the host program: reports, the lock around its
// noise records, the noise-record columns, the floor and spur tables, the stability samples and
// the run's clock. The plug-in's binding forwards each call to the host service of the same
// name; tests put a recording host in its place.
#pragma once

#include "common/spur_record.h"

#include <cstdint>

// Report levels, from a debug line to a failure that ends the run.
enum class REPORT { DEBUG, STATUS, WARNING, FAILURE };

class NOISE_HOST {
public:
    virtual ~NOISE_HOST() = default;

    virtual void report(REPORT level, const char* text) = 0;
    // Microseconds since the host's timer started (the run's clock).
    virtual int64_t elapsed_us() = 0;
    // True while the user holds Ctrl and Tab: the averaged spectra are shown unsuppressed.
    virtual bool suppression_lifted() = 0;

    virtual void lock() = 0;
    virtual void unlock() = 0;

    // Whether the run was stopped: the set-up asks between its filter designs and gives up.
    virtual bool stop_requested() = 0;

    // The run's noise record: measurement flags, segment count, raw channel count.
    virtual bool alloc_fpn_records(int flags, int stages, int raw_channels) = 0;
    virtual bool alloc_fpn_stage_records(int stage, int bins, int first_visible, int last_visible,
                                         const double* offsets) = 0;
    // Each non-null address receives the stage's column (null when the record has none).
    virtual void fpn_stage_records(int stage, uint8_t** updated, int** averages, double** pn,
                                   double** pn_floor, double** am, double** am_floor, double** offsets) = 0;
    virtual void fpn_stage_raw_channel_records(int stage, int raw_channel, double** frq, double** pn) = 0;
    virtual bool fpn_stage_visible_range(int stage, int* first_bin, int* bins) = 0;
    // The floor tables; returns their capacity.
    virtual int fpn_floor_records(double** pm_levels, double** pm_offsets, int** pm_count, double** am_levels,
                                  double** am_offsets, int** am_count) = 0;

    // One spur table (PM or AM) as the host hands it out.
    using SPUR_TABLE = SPUR_RECORD;
    // Fills both tables; returns their capacity.
    virtual int fpn_spur_records(SPUR_TABLE& pm, SPUR_TABLE& am) = 0;

    // True once the host's trigger opens the run's gate.
    virtual bool acquisition_gate() = 0;

    // The stability path.
    virtual bool alloc_timing_records() = 0;
    virtual bool timing_acquisition_done() = 0;
    virtual void phase_diff_sample(int channel, double seconds) = 0;
    // Writes one of the run's options ("ENBW", "Sample Interval", ...) as text.
    virtual void set_option(const char* name, const char* text) = 0;
    // Hands the run's options to the host.
    virtual bool update_acquisition_parameters() = 0;
};

// Holds the host's lock for a scope.
class HOST_LOCK {
public:
    explicit HOST_LOCK(NOISE_HOST& host) : host(host) { host.lock(); }
    ~HOST_LOCK() { host.unlock(); }
    HOST_LOCK(const HOST_LOCK&) = delete;
    HOST_LOCK& operator=(const HOST_LOCK&) = delete;

private:
    NOISE_HOST& host;
};

// Formats a report line for the host.
void host_printf(NOISE_HOST& host, REPORT level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
