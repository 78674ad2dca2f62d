// What the Calvaro measurement engine asks of the host: its lock over the noise records, the
// records of each spectrum stage, and its reports. The plug-in's binding implements it over the
// host's services; tests implement it with a recorder.
#pragma once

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

class ENGINE_HOST {
public:
    virtual ~ENGINE_HOST() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Registers a stage's frequency axis: its bins, the visible ones and each bin's offset.
    virtual bool alloc_stage_records(int stage, int bins, int first_visible, int last_visible,
                                     const double* offsets) = 0;
    virtual STAGE_RECORD stage_records(int stage) = 0;
    // The raw (per-channel, unaveraged) PM or AM column of a stage, null when not kept.
    virtual double* raw_channel_records(int stage, bool am, int channel) = 0;
    virtual void failure(const std::string& text) = 0;
    virtual void debug(const std::string& text) = 0;
};
