#include "run_host.h"

#include "calvaro/front/acq_thread.h"
#include "calvaro/front/engine_binding.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/options_dialog.h"
#include "instrument_sim.h"
#include "platform/sys/clocks.h"
#include "platform/power/power_profile.h"
#include "tree_paths.h"

#include <cstring>

namespace {

RUN_RECORD* current = nullptr;
std::mutex host_lock;

int64_t virtual_us() { return sim().now_us(); }
int64_t virtual_ms() { return sim().now_us() / 1000; }

int set_thread_state(VXL_ACQ*, int state)
{
    current->states.push_back(state);
    return state;
}
// The record is read under the lock the engine's workers publish under.
int thread_command(VXL_ACQ*)
{
    const std::lock_guard<std::mutex> guard(host_lock);
    return current->stop_when(*current) ? VXL_CMD_STOP : VXL_CMD_RUN;
}
bool acquisition_done(VXL_ACQ*) { return current->done_when(*current); }
bool finish_acquisition(VXL_ACQ*, int code)
{
    current->finish_codes.push_back(code);
    return true;
}
bool acquisition_gate(VXL_ACQ*) { return current->gate_when(*current); }
bool alloc_timing_records(VXL_ACQ*) { return true; }
bool timing_acquisition_done(VXL_ACQ*) { return false; }
void phase_sample(VXL_ACQ*, int channel, double seconds) { current->phases[static_cast<size_t>(channel)].push_back(seconds); }
bool update_parameters(VXL_ACQ*, const VXL_STORE* view)
{
    for (int n = 0; n < view->count(view); ++n)
        current->options[view->name(view, n)] = view->value(view, n);
    return true;
}
bool setup_in_progress(VXL_ACQ*, SETUP_MAILBOX* box)
{
    if (box->reply_ready && box->command != 0) {
        current->setup_answers.push_back(*box);
        box->command = 0;
    }
    if (current->setup_queue.empty())
        return false;
    if (box->command == 0) {
        const SETUP_MAILBOX next = current->setup_queue.front();
        current->setup_queue.erase(current->setup_queue.begin());
        box->command = next.command;
        box->argument = next.argument;
        box->value = next.value;
        box->name = next.name;
        box->reply = next.reply;
        box->reply_ready = 0;
    }
    return true;
}
void lock(VXL_ACQ*) { host_lock.lock(); }
void unlock(VXL_ACQ*) { host_lock.unlock(); }
void no_sleep(int, VXL_CURSOR) {}
bool alloc_records(VXL_ACQ*, int flags, int, int)
{
    NOISE_RECORD& n = current->noise;
    n.flags = flags;
    for (int k = 0; k < 2; ++k) {
        n.floor_levels[k].assign(VXL_FLOOR_CAPACITY, 0.0);
        n.floor_offsets[k].assign(VXL_FLOOR_CAPACITY, 0.0);
        n.spurs[k].labels.clear();
        for (auto& text : n.spurs[k].label_text)
            n.spurs[k].labels.push_back(text.data());
    }
    return true;
}
bool alloc_stage(VXL_ACQ*, int stage, int bins, int first, int last, const double* offsets)
{
    NOISE_RECORD::STAGE& s = current->noise.stages[stage];
    s.first_visible = first;
    s.last_visible = last;
    s.offsets.assign(offsets, offsets + bins);
    for (auto* column : {&s.pm, &s.pm_floor, &s.am, &s.am_floor})
        column->assign(static_cast<size_t>(bins), 0.0);
    return true;
}
void stage_records(VXL_ACQ*, int stage, uint8_t** updated, int** averages, double** pn, double** pn_floor, double** am,
                   double** am_floor, double** offsets)
{
    NOISE_RECORD::STAGE& s = current->noise.stages[stage];
    *updated = &s.updated;
    *averages = &s.averages;
    *pn = s.pm.data();
    *pn_floor = s.pm_floor.data();
    *am = s.am.data();
    *am_floor = s.am_floor.data();
    *offsets = s.offsets.data();
}
void raw_records(VXL_ACQ*, int, int, double** frq, double** pn, double** am)
{
    *frq = *pn = *am = nullptr;
}
bool visible_range(VXL_ACQ*, int stage, int* first, int* bins, int* half)
{
    const NOISE_RECORD::STAGE& s = current->noise.stages[stage];
    *first = s.first_visible;
    *bins = s.last_visible - s.first_visible + 1;
    *half = static_cast<int>(s.offsets.size() / 2);
    return *bins > 0;
}
int floor_records(VXL_ACQ*, double** pm_levels, double** pm_offsets, int** pm_count, double** am_levels,
                  double** am_offsets, int** am_count)
{
    NOISE_RECORD& n = current->noise;
    *pm_levels = n.floor_levels[0].data();
    *pm_offsets = n.floor_offsets[0].data();
    *pm_count = &n.floor_count[0];
    *am_levels = n.floor_levels[1].data();
    *am_offsets = n.floor_offsets[1].data();
    *am_count = &n.floor_count[1];
    return VXL_FLOOR_CAPACITY;
}
int spur_records(VXL_ACQ*, double** pl, double** po, double** puw, double** plw, double** pun, double** pln,
                 char*** plabels, int** pc, double** al, double** ao, double** auw, double** alw, double** aun,
                 double** aln, char*** alabels, int** ac)
{
    NOISE_RECORD::SPURS& p = current->noise.spurs[0];
    NOISE_RECORD::SPURS& a = current->noise.spurs[1];
    *pl = p.levels.data(), *po = p.offsets.data(), *puw = p.upper_widths.data(), *plw = p.lower_widths.data();
    *pun = p.upper_noise.data(), *pln = p.lower_noise.data(), *plabels = p.labels.data(), *pc = &p.count;
    *al = a.levels.data(), *ao = a.offsets.data(), *auw = a.upper_widths.data(), *alw = a.lower_widths.data();
    *aun = a.upper_noise.data(), *aln = a.lower_noise.data(), *alabels = a.labels.data(), *ac = &a.count;
    return VXL_SPUR_CAPACITY;
}

int random_value() { return 12345; }

}  // namespace

bool FAKE_POWER_BUS::active(std::string& profile)
{
    if (!daemon)
        return false;
    profile = active_profile;
    return true;
}

bool FAKE_POWER_BUS::hold(const std::string& profile, uint32_t& cookie)
{
    held.push_back(profile);
    cookie = static_cast<uint32_t>(held.size());
    return true;
}

void FAKE_POWER_BUS::release(uint32_t)
{
    ++released;
}

namespace {

}  // namespace

RUN_HOST::RUN_HOST()
{
    current = &record;
    calvaro_host.set_thread_state = set_thread_state;
    calvaro_host.thread_command = thread_command;
    calvaro_host.acquisition_done = acquisition_done;
    calvaro_host.finish_acquisition = finish_acquisition;
    calvaro_host.acquisition_gate = acquisition_gate;
    calvaro_host.alloc_timing_records = alloc_timing_records;
    calvaro_host.timing_acquisition_done = timing_acquisition_done;
    calvaro_host.process_acquired_phase_diff_sample = phase_sample;
    calvaro_host.update_acquisition_parameters = update_parameters;
    calvaro_host.setup_in_progress = setup_in_progress;
    calvaro_host.lock = lock;
    calvaro_host.unlock = unlock;
    calvaro_host.sleep = no_sleep;
    calvaro_host.alloc_FPN_records = alloc_records;
    calvaro_host.alloc_FPN_stage_records = alloc_stage;
    calvaro_host.FPN_stage_records = stage_records;
    calvaro_host.FPN_stage_raw_channel_records_ex = raw_records;
    calvaro_host.FPN_stage_visible_range = visible_range;
    calvaro_host.FPN_floor_records = floor_records;
    calvaro_host.FPN_spur_records = spur_records;
    calvaro_engine_clocks = {virtual_us, virtual_ms, random_value};
    set_clock_sources({virtual_ms, virtual_us, nullptr});
    set_engine_timer(nullptr);
    set_documents_folder(VARNEX_SOURCE_DIR "/data/");
    set_power_profile_bus(&power_bus);
}

RUN_HOST::~RUN_HOST()
{
    set_clock_sources({});
    calvaro_engine_clocks = {};
    set_power_profile_bus(nullptr);
    current = nullptr;
}

std::unique_ptr<ACQ_CONTEXT> RUN_HOST::context(const std::string& device, const std::map<std::string, std::string>& options)
{
    auto c = std::make_unique<ACQ_CONTEXT>(VXL_NO_DIALOG);
    c->option_store.put("Device ID", device.c_str());
    for (const auto& [name, value] : options)
        c->option_store.put(name.c_str(), value.c_str());
    c->device_combo_ready = true;
    c->request = reinterpret_cast<VXL_ACQ*>(c.get());
    if (!c->validate_setup(false))
        return nullptr;
    return c;
}

unsigned RUN_HOST::run(ACQ_CONTEXT& context)
{
    return calvaro_acquisition_thread(&context);
}

std::map<std::string, std::string> split_dut_options(double mhz)
{
    // Small transfers, so stream faults placed after the input measurement land in the run.
    std::map<std::string, std::string> o = {{"I/O Blocks", "4"}, {"I/O Block Size", "65536"}};
    for (int jack = 1; jack <= 4; ++jack) {
        const std::string ch = "Ch " + std::to_string(jack) + " ";
        o[ch + "Freq Mode"] = "2";
        o[ch + "Specified Frequency"] = std::to_string(mhz);
    }
    return o;
}
