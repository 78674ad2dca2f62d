#include "shell/export_commands.h"

#include "core/c_locale.h"
#include "core/path_helpers.h"
#include "core/reporting.h"
#include "model/export_file.h"
#include "model/host/temp_files.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "platform/sys/processes.h"
#include "platform/sys/system_error.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_state.h"
#include "render/plot/xdev_export.h"
#include "shell/export_dialogs.h"
#include "shell/file_dialogs.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Below a millisecond a fixed six decimals would lose the interval (1e-7 s is 0.000000).
constexpr double FIXED_TAU_LIMIT = 1e-3;

std::string tau_text(double tau)
{
    char text[64];
    c_snprintf(text, sizeof text, tau < FIXED_TAU_LIMIT ? "%.6lE" : "%.06lf", tau);
    return text;
}

// The plot at the position with a phase record, in a phase or frequency view, and its record
// range; refusals reported. Null when refused.
SOURCE* phase_export_plot(int position, int& first, int& last)
{
    if (measurement_family(INI_measurement) != FAMILY_PHASE_FREQUENCY) {
        VX_user_error_printf("Select a phase or frequency measurement view first");
        return nullptr;
    }
    SOURCE* plot = source_at_display_position(position);
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return nullptr;
    }
    if (!plot->has_phase_record()) {
        VX_user_error_printf("No phase/frequency data to export");
        return nullptr;
    }
    int count = 0;
    {
        SOURCE_LOCK lock(*plot);
        count = plot->P[0] != nullptr ? plot->P[0]->count : 0;
    }
    first = 0;
    last = count - 1;
    if (plot_selection_to_record_range(&plot_state, plot, &first, &last))
        last = std::min(last, count - 1);
    if (last < first) {
        VX_failure_printf("No data available");
        return nullptr;
    }
    return plot;
}

// The plot at INI_selected_source in a noise view of the family's kind; refusals reported.
SOURCE* noise_export_plot(bool& am)
{
    const int family = measurement_family(INI_measurement);
    if (family != FAMILY_PHASE_NOISE && family != FAMILY_AM_NOISE) {
        VX_user_error_printf("Phase noise / AM noise views only");
        return nullptr;
    }
    am = family == FAMILY_AM_NOISE;
    SOURCE* plot = selected_source();
    if (plot == nullptr)
        VX_user_error_printf("No trace selected");
    return plot;
}

bool has_noise_data(SOURCE& plot, bool am)
{
    SOURCE_LOCK lock(plot);
    return (plot.FPN.flags & (am ? FPN_ANY_AM : FPN_ANY_PM)) != 0;
}

}  // namespace

std::string default_export_name(const char* plot_path)
{
    std::string name = plot_path != nullptr ? plot_path : "";
    if (!name.empty() && name[0] == '"')
        name.erase(0, 1);
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name;
}

void export_phase_text(int position, bool frequency, bool text_options)
{
    int first = 0;
    int last = -1;
    SOURCE* plot = phase_export_plot(position, first, last);
    if (plot == nullptr)
        return;
    std::string path = default_export_name(plot->path);
    if (!choose_export_path(path, frequency ? "Export frequency data" : "Export phase-difference data"))
        return;
    if (!text_options) {
        plot->export_raw(path.c_str(), frequency, first, last);
        return;
    }
    if (!export_options_dialog(*plot)) {
        VX_status_printf("Export operation cancelled");
        return;
    }
    plot->export_ascii(INI_QY_headers, path.c_str(), frequency, first, last, static_cast<int>(INI_TS_mode),
                       INI_export_both, export_separator(path.c_str()));
}

std::vector<std::string> stable32_arguments(const char* program, const char* cli_template, double tau,
                                            const char* data_file, std::string& command_line)
{
    std::vector<std::string> arguments{program};
    command_line = std::string("\"") + program + "\" ";
    const char* p = cli_template;
    while (*p != '\0') {
        if (*p == ' ') {
            command_line += *p++;
            continue;
        }
        std::string argument;
        bool tag_only = true;   // an argument that held nothing but an unknown tag is dropped
        while (*p != '\0' && *p != ' ') {
            if (*p != '%') {
                argument += *p;
                command_line += *p++;
                tag_only = false;
                continue;
            }
            const char* end = std::strchr(p + 1, ' ');
            const std::string tag(p + 1, end != nullptr ? end : p + std::strlen(p));
            p += 1 + tag.size();
            if (strcasecmp(tag.c_str(), "tau") == 0) {
                argument += tau_text(tau);
                command_line += tau_text(tau);
                tag_only = false;
            } else if (strcasecmp(tag.c_str(), "filename") == 0) {
                argument += data_file;
                command_line += std::string("\"") + data_file + "\"";
                tag_only = false;
            } else {
                VX_warning_printf("Unrecognized tag '%s'", tag.c_str());
            }
        }
        if (!tag_only)
            arguments.push_back(argument);
    }
    return arguments;
}

void export_to_stable32(int position)
{
    int first = 0;
    int last = -1;
    SOURCE* plot = phase_export_plot(position, first, last);
    if (plot == nullptr || !stable32_dialog())
        return;
    const VXTEMPFN* data_file = VX_tempfile_name(".txt");
    if (data_file == nullptr || !data_file->is_valid())
        return;
    if (!plot->export_ascii(false, data_file->name(), false, first, last, 0, false, ' '))
        return;
    std::string command_line;
    const std::vector<std::string> arguments =
        stable32_arguments(INI_utility_path, INI_utility_CLI, plot->tau0, data_file->name(), command_line);
    VX_status_printf("Launching %s . . .", command_line.c_str());
    std::printf("Win32Exec(%s)\n", command_line.c_str());
    if (const int error = spawn_process(arguments, false, nullptr)) {
        char reason[256];
        VX_debug_printf("%s\n", format_system_error(reason, sizeof reason, error));
        VX_failure_printf("Couldn't execute '%s'", command_line.c_str());
    }
}

void export_noise_trace_command()
{
    bool am = false;
    SOURCE* plot = noise_export_plot(am);
    if (plot == nullptr)
        return;
    if (!has_noise_data(*plot, am)) {
        VX_user_error_printf("No %s data available to export", am ? "AM noise" : "phase noise");
        return;
    }
    std::string path = default_export_name(plot->path);
    if (choose_export_path(path, am ? "Export AM noise data" : "Export phase noise data"))
        plot->export_noise_trace(path.c_str(), export_separator(path.c_str()));
}

void export_spur_table_command()
{
    bool am = false;
    SOURCE* plot = noise_export_plot(am);
    if (plot == nullptr)
        return;
    if (!has_noise_data(*plot, am)) {
        VX_user_error_printf("No %s spur table available to export", am ? "AM noise" : "phase noise");
        return;
    }
    std::string path = default_export_name(plot->path);
    if (choose_export_path(path, am ? "Export AM spurs" : "Export PM spurs"))
        plot->export_spur_table(path.c_str(), export_separator(path.c_str()));
}

void export_integrated_noise_command()
{
    if (INI_measurement != 'P') {
        VX_user_error_printf("Phase noise measurement not selected");
        return;
    }
    SOURCE* plot = selected_source();
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return;
    }
    int traces = 0;
    {
        SOURCE_LOCK lock(*plot);
        if ((plot->FPN.flags & FPN_ANY_PM) == 0) {
            VX_user_error_printf("No phase noise data available to export");
            return;
        }
        for (int k = TRACE_SSB_CARRIER_NOISE; k <= TRACE_RMS_JITTER; ++k)
            traces += plot->display_traces[k].count > 0 ? 1 : 0;
    }
    if (traces == 0) {
        VX_user_error_printf("No integrated phase noise traces visible.  Select RMS/SSB noise type(s) in Legend menu "
                             "and ensure that 'Display->Show integrated PN traces' is enabled");
        return;
    }
    std::string path = default_export_name(plot->path);
    if (!choose_export_path(path, traces == 1 ? "Export integrated phase noise trace"
                                              : "Export integrated phase noise traces"))
        return;
    std::vector<char> writable(path.begin(), path.end());
    writable.push_back('\0');
    plot->export_integrated_noise(writable.data(), export_separator(path.c_str()));
}

void export_xdev_command()
{
    const char* title = xdev_title(INI_measurement);
    if (title == nullptr) {
        VX_user_error_printf("ADEV/MDEV/HDEV/TDEV/MTIE views only");
        return;
    }
    SOURCE* plot = nullptr;
    int selection = -1;
    std::string path;
    if (plot_state.hat_active) {
        std::vector<std::string> names;
        for (int k = 0; k < plot_state.hat_source_count; ++k)
            names.emplace_back(plot_state.hat_sources[k].label);
        selection = xdev_export_dialog(names);
        if (selection < 0)
            return;
        char name[HAT_LABEL_SIZE + 32];
        if (selection >= 2 && selection - 2 < static_cast<int>(names.size()))
            std::snprintf(name, sizeof name, "%s", names[static_cast<size_t>(selection - 2)].c_str());
        else
            std::snprintf(name, sizeof name, "%d_cornered_hat", plot_state.hat_source_count);
        path = sanitize_filename(name, false, false);
    } else {
        plot = selected_source();
        if (plot == nullptr) {
            VX_user_error_printf("No trace selected");
            return;
        }
        path = default_export_name(plot->path);
    }
    if (choose_export_path(path, title))
        export_xdev_bins(plot, path.c_str(), selection, export_separator(path.c_str()), '#');
}
