// The File* functions that load, export, encode and close plots.
#include "core/base64.h"
#include "core/reporting.h"
#include "model/host/temp_files.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/close_requests.h"
#include "render/plot/plot_state.h"
#include "render/plot/xdev_export.h"
#include "script/script_calls.h"
#include "script/script_context.h"
#include "script/script_events.h"
#include "script/script_function_handlers.h"
#include "script/script_host.h"
#include "script/script_paths.h"
#include "settings/settings.h"

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int64_t LOAD_POLL_MS = 10;
constexpr size_t IMAGE_URI_MAX_BYTES = 4'000'000;

bool close_plot(SOURCE* plot) { return script_host.close_plot != nullptr && script_host.close_plot(plot); }

bool loader_finished(const SOURCE& plot)
{
    const int state = plot.state.load();
    const bool ended = plot.hSourceThread == nullptr || plot.hSourceThread->ended();
    return ended && (state == STATE_COMPLETE || state == STATE_DRIVER_ERRORS || state == STATE_FAILED);
}

// Whether the program was asked to close (its window or a signal) or the script to stop: a wait
// of a script function ends then.
bool wait_cut_short(const SCRIPT_SLOT& slot)
{
    return ui::close_request_pending() || close_signal_noted() || slot_calls(slot).stopped;
}

// Waits on the script clock for the plot's loader, however long the file takes to read, so that a
// load is never reported failed that goes on to succeed; true when it read the file (state 5 or
// 6). A close request or the script's stop ends the wait: the load is stopped and its plot closed,
// as the plot of a load that failed is.
bool wait_for_loader(SOURCE& plot, const SCRIPT_SLOT& slot)
{
    while (!loader_finished(plot)) {
        if (wait_cut_short(slot)) {
            plot.stop_thread();
            close_plot(&plot);
            return false;
        }
        script_timing.sleep_ms(LOAD_POLL_MS);
    }
    const int state = plot.state.load();
    if (state == STATE_COMPLETE || state == STATE_DRIVER_ERRORS)
        return true;
    // A load that failed leaves no plot behind it for FileNumLoadedPlots() to count.
    close_plot(&plot);
    return false;
}

// The export of the view for the descriptor's flags; false when the view has none.
bool export_view(SOURCE& plot, const std::string& descriptor, const std::string& path, bool& written)
{
    auto has = [&](char flag) { return descriptor.find(flag) != std::string::npos; };
    const char separator = has(',') ? ',' : ' ';
    const int timestamps = has('T') ? 2 : has('M') ? 1 : 0;
    int last = 0;
    {
        SOURCE_LOCK hold(plot);
        if (plot.P[0] != nullptr && plot.P[0]->count > 0)
            last = plot.P[0]->count - 1;
    }
    const int view = INI_measurement;
    std::vector<char> writable(path.begin(), path.end());
    writable.push_back('\0');
    switch (view) {
    case 'A':
        written = has('s') ? plot.export_spur_table(path.c_str(), separator) : plot.export_noise_trace(path.c_str(), separator);
        return true;
    case 'P':
        if (has('s'))
            written = plot.export_spur_table(path.c_str(), separator);
        else if (has('i'))
            written = plot.export_integrated_noise(writable.data(), separator);
        else
            written = plot.export_noise_trace(path.c_str(), separator);
        return true;
    case 'a':
    case 'm':
    case 'h':
    case 't':
    case 'M':
        written = export_xdev_bins(&plot, path.c_str(), plot_state.hat_active ? 0 : -1, separator, has('#') ? '#' : ';');
        return true;
    case 'f':
        written = plot.export_ascii(INI_QY_headers, path.c_str(), true, 0, last, timestamps, false, separator);
        return true;
    case 'p':
    case 'w':
        written = plot.export_ascii(INI_QY_headers, path.c_str(), false, 0, last, timestamps, has('x'), separator);
        return true;
    default:
        return false;
    }
}

}  // namespace

void file_load(SCRIPT_CALL& call)
{
    const std::string path = joined_arguments(call, 0, call.count() - 1, "FileLoad() failed");
    VX_debug_printf("   FileLoad [%s]\n", path.c_str());
    const std::string suffix = path_suffix(path);
    if (suffix.empty())
        call.fail("FileLoad() failed");
    if (strcasecmp(suffix.c_str(), ".vxm") != 0)
        call.fail("FileLoad() failed -- unsupported file suffix");
    if (call.slot.bound_plot != nullptr && call.slot.bound_plot->in_use)
        call.fail("Script is already bound to a plot");
    VX_status_printf("Loading %s . . .", path.c_str());
    if (script_host.redraw_now != nullptr)
        script_host.redraw_now(REDRAW_EVERYTHING);
    SOURCE* plot = nullptr;
    // The loader says "Loaded" itself, or what a cut file lacks.
    if (!start_vxm_loader(path.c_str(), true, &plot) || plot == nullptr)
        call.fail("FileLoad() failed");
    if (!wait_for_loader(*plot, call.slot))
        call.fail("FileLoad() failed");
    call.slot.bound_plot = plot;
    plot->script = &call.slot;
    plot->bind_time_us = script_timing.now_us();
    call.result(path);
}

void file_close_plot(SCRIPT_CALL& call)
{
    if (call.has(0)) {
        SOURCE* plot = source_at_display_position(rounded_int(call.converted(0)));
        if (plot == nullptr || !plot->in_use) {
            VX_user_error_printf("No trace selected");
            return;
        }
        close_plot(plot);
        return;
    }
    close_plot(&call.bound_plot());
}

void file_close_all_plots(SCRIPT_CALL&)
{
    while (count_loaded_sources() > 0) {
        if (!close_plot(source_at_display_position(0)))
            return;
    }
}

void file_close_all_channels(SCRIPT_CALL& call)
{
    const SOURCE& bound = call.bound_plot();
    if (bound.script == nullptr)
        call.fail_named("Currently-bound plot was not acquired in this session");
    const SCRIPT_SLOT* script = bound.script;
    const int64_t stamp = bound.bind_time_us;
    for (SOURCE& plot : sources) {
        if (plot.in_use && plot.script == script && plot.bind_time_us == stamp)
            close_plot(&plot);
    }
}

void file_export_ascii_data(SCRIPT_CALL& call)
{
    const std::string descriptor = call.text(0);
    const char failed[] = "FileExportASCIIData() failed -- path too long";
    const std::string path = output_path_arguments(call, 1, call.count() - 1, failed);
    VX_debug_printf("   FileExportASCIIData [%s]\n", path.c_str());
    SOURCE& plot = call.bound_plot(false);
    const ALERT_SINCE report;
    bool written = false;
    if (!export_view(plot, descriptor, path, written))
        call.fail("FileExportASCIIData() failed -- unsupported measurement type");
    if (!written)
        call.fail("FileExportASCIIData() failed: " + report.text(FAILURE_REPORT_MAX));
    call.result(path);
}

void file_image_uri(SCRIPT_CALL& call)
{
    VXTEMPFN* temp = VX_tempfile_name(".png");
    if (temp == nullptr || !temp->is_valid())
        call.fail("FileImageURI: Can't create .png tempfile");
    const std::string name = temp->name();
    if (script_host.save_image_or_vxm == nullptr || !script_host.save_image_or_vxm(-1, name.c_str()))
        call.fail("FileImageURI: Can't save " + name);
    std::vector<unsigned char> bytes;
    bool whole = false;
    if (FILE* file = std::fopen(name.c_str(), "rb")) {
        bytes.resize(IMAGE_URI_MAX_BYTES + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        whole = std::ferror(file) == 0 && bytes.size() <= IMAGE_URI_MAX_BYTES;
        std::fclose(file);
    }
    if (bytes.empty() || !whole)
        call.fail("FileImageURI: Can't read " + name);
    call.result(base64_encode(bytes.data(), bytes.size()));
}
