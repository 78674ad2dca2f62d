// A fake host for whole Calvaro runs on the simulated instrument: the run services record what
// the thread and engine hand over (states, finish codes, stability samples, options), stop the run
// when the test says, and run on the simulator's virtual clock.
#pragma once

#include "calvaro/front/acq_context.h"
#include "platform/power/power_profile.h"
#include "vxl/vxl.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The noise record a run fills: per stage its axis and columns, the floor and spur tables.
struct NOISE_RECORD {
    struct STAGE {
        int first_visible = 0, last_visible = -1;
        std::vector<double> offsets, pm, pm_floor, am, am_floor;
        uint8_t updated = 0;
        int averages = 0;
    };
    struct SPURS {
        std::vector<double> levels = std::vector<double>(VXL_SPUR_CAPACITY),
                            offsets = std::vector<double>(VXL_SPUR_CAPACITY),
                            upper_widths = std::vector<double>(VXL_SPUR_CAPACITY),
                            lower_widths = std::vector<double>(VXL_SPUR_CAPACITY),
                            upper_noise = std::vector<double>(VXL_SPUR_CAPACITY),
                            lower_noise = std::vector<double>(VXL_SPUR_CAPACITY);
        std::vector<std::array<char, 32>> label_text = std::vector<std::array<char, 32>>(VXL_SPUR_CAPACITY);
        std::vector<char*> labels;
        int count = 0;
    };
    int flags = 0;
    std::map<int, STAGE> stages;
    std::vector<double> floor_levels[2], floor_offsets[2];   // PM, AM
    int floor_count[2] = {};
    SPURS spurs[2];
};

struct RUN_RECORD {
    NOISE_RECORD noise;
    std::vector<int> states;
    std::vector<int> finish_codes;
    std::vector<std::vector<double>> phases = std::vector<std::vector<double>>(6);
    std::map<std::string, std::string> options;   // as the last update saw them
    std::vector<SETUP_MAILBOX> setup_queue;         // commands the setup phase receives
    std::vector<SETUP_MAILBOX> setup_answers;
    // The run stops (command 4) once this says so; it is asked at each thread-command call.
    std::function<bool(const RUN_RECORD&)> stop_when = [](const RUN_RECORD&) { return false; };
    // The host marks the run complete once this says so.
    std::function<bool(const RUN_RECORD&)> done_when = [](const RUN_RECORD&) { return false; };
    // The start gate opens once this says so; it is asked while the engine waits for it.
    std::function<bool(const RUN_RECORD&)> gate_when = [](const RUN_RECORD&) { return true; };
};

// The power profile daemon as a run sees it: absent unless asked for.
class FAKE_POWER_BUS : public POWER_PROFILE_BUS {
public:
    bool active(std::string& profile) override;
    bool hold(const std::string& profile, uint32_t& cookie) override;
    void release(uint32_t cookie) override;
    bool daemon = false;
    std::string active_profile = "balanced";
    std::vector<std::string> held;
    int released = 0;
};

// Binds the run services of the plug-in's host table to the record and the virtual clock; the
// previous binding and clocks return with the object.
class RUN_HOST {
public:
    RUN_HOST();
    ~RUN_HOST();
    RUN_HOST(const RUN_HOST&) = delete;
    RUN_HOST& operator=(const RUN_HOST&) = delete;

    // A context whose options make a run of the simulated unit `device`: the options given over
    // the defaults, checked by the set-up validation like a request without dialog.
    std::unique_ptr<ACQ_CONTEXT> context(const std::string& device, const std::map<std::string, std::string>& options);
    // Runs the thread on the calling thread; what the host saw is in `record`.
    unsigned run(ACQ_CONTEXT& context);

    RUN_RECORD record;
    FAKE_POWER_BUS power_bus;
};

// The options of a run with all four jacks carrying `mhz` specified: the DUT split to jacks 3
// and 4, references on 1 and 2.
std::map<std::string, std::string> split_dut_options(double mhz);
