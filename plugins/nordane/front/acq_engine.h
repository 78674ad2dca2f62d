// The measurement engine of a run as the acquisition thread drives it, and its counters. The
// engine is made for each run by the installed maker: the measurement engine over the host's
// services, or what a test installs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ACQ_CONTEXT;
class NORDANE_IO_CONTEXT;

class NORDANE_PROCESS {
public:
    virtual ~NORDANE_PROCESS() = default;
    virtual bool ready() const = 0;
    virtual bool start() = 0;
    // Before the packets of a block; false: no room for the block.
    virtual bool begin_transfer() = 0;
    // One good packet: its four zero-crossing counters and its four I/Q pairs; false ends the
    // block's scan.
    virtual bool process_packet(const uint8_t* counters, const uint8_t* iq) = 0;
    // Once per block; false ends the run.
    virtual bool run_state_machine() = 0;
    // Once the stream has run for the run's duration: what the engine still holds goes into the
    // run's results, unless the run is asked to stop meanwhile.
    virtual void complete() {}

    int errors = 0;
    int timeouts = 0;
    int failures = 0;
    int64_t elapsed_us = 0;
    int64_t packet_count = 0;
    int64_t measurement_start_us = 0;
};

using NORDANE_ENGINE_MAKER = std::unique_ptr<NORDANE_PROCESS> (*)(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io);
extern NORDANE_ENGINE_MAKER make_nordane_engine;

// The segment table of a run that measures noise or the spectrum, read before the instrument
// hears of the run: false (reported) when the engine could not use it.
bool run_segment_table_usable(const ACQ_CONTEXT& context);

// Ends the run with its finish code (8 failed, 7 errors with a transfer time-out, 6 errors, 5
// complete with the transfer statistics); the host's answer. `note`: what the simulated unit said
// of its stream, which a completed run keeps on its last status line after its statistics, and a
// failed one only logs, its failure staying last.
bool finish_run(const NORDANE_PROCESS& engine, void* request, const std::string& note = {});
