#include "core/app_lock.h"
#include "core/c_locale.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "model/vxm_format.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/sound.h"
#include "platform/sys/xdg_folders.h"
#include "render/window_layer.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"
#include "script/script_host.h"
#include "script/script_number_format.h"
#include "script/script_runtime.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t PRINT_TEXT_MAX = 1599;
constexpr size_t BOX_TEXT_MAX = 1022;
constexpr size_t TTY_HEADER_MAX = 158;
constexpr size_t HOST_FILENAME_MAX = 258;
constexpr size_t WINDOW_TITLE_MAX = 387;

// The text cut to at most max bytes, never inside a UTF-8 character.
std::string cut_text(std::string text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void copy_text(char* buffer, size_t size, const std::string& text)
{
    std::snprintf(buffer, size, "%s", cut_text(text, size - 1).c_str());
}

// Every plot in use whose script binding is this slot.
template <class F>
void for_each_bound_plot(const SCRIPT_SLOT& slot, F&& f)
{
    for (SOURCE& plot : sources) {
        if (plot.in_use && plot.script == &slot)
            f(plot);
    }
}

int run_box(SCRIPT_BOX_TEXTS& box, bool with_text)
{
    return script_host.script_box != nullptr ? script_host.script_box(box, with_text) : -1;
}

const std::string& parameter(SCRIPT_CALL& call)
{
    const double index = call.number(0);
    const int64_t i = rounded(index);
    if (i < 0 || i >= static_cast<int64_t>(script_parameters.size()))
        call.fail_named("Specified parameter not available");
    const std::string& text = script_parameters[static_cast<size_t>(i)];
    VX_debug_printf("Parameter %d: [%s]\n", static_cast<int>(i), text.c_str());
    return text;
}

}  // namespace

void script_print(SCRIPT_CALL& call)
{
    std::string text;
    for (int i = 0; i < call.count(); ++i) {
        std::string piece;
        if (!value_text(call.isolate, call.arg(i), piece))
            piece = "<string conversion failed>";
        text += piece;
        if (text.size() > PRINT_TEXT_MAX)
            break;
    }
    text = cut_text(std::move(text), PRINT_TEXT_MAX);
    VX_debug_printf("\33[01m\33[37m%s\n\33[01m\33[0m", text.c_str());
    SOURCE* bound = call.slot.bound_plot;
    if (bound != nullptr && bound->in_use)
        run_head(*bound).console_printf("%s", text.c_str());
    else
        VX_status_printf("%s", text.c_str());
}

void script_play_sound(SCRIPT_CALL& call)
{
    const std::string name = call.path(0);
    if (name.empty())
        return;
    const bool is_path = name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
    const std::string path = is_path ? name : folder_of(executable_path()) + name;
    if (path.size() > MAX_SCRIPT_PATH) {
        VX_failure_printf("Couldn't open %s", path.c_str());
        return;
    }
    play_sound_file_async(path.c_str());
}

void script_set_window_title(SCRIPT_CALL& call)
{
    const std::string title = call.text(0);
    const std::string previous = custom_window_title;
    copy_text(custom_window_title, WINDOW_TITLE_MAX + 1, title);
    redraw_request = 1;
    call.result(previous);
}

void script_set_window_pos(SCRIPT_CALL& call)
{
    const std::string descriptor = call.count() > 0 ? call.text(0) : std::string();
    char placement[256] = {};
    kwl_get_window_placement_text(placement, sizeof placement);
    if (call.count() > 0)
        kwl_set_window_placement_text(descriptor.c_str(), -1, -1, -100000, -100000);
    call.result(std::string_view(placement));
}

void script_message_box(SCRIPT_CALL& call)
{
    SCRIPT_BOX_TEXTS box;
    box.caption = cut_text(call.text(0), BOX_TEXT_MAX);
    box.message = cut_text(call.text(1), BOX_TEXT_MAX);
    for (int i = 2; i < call.count(); ++i)
        box.buttons.push_back(cut_text(call.text(i), BOX_TEXT_MAX));
    call.result(run_box(box, false));
}

void script_get_string(SCRIPT_CALL& call)
{
    SCRIPT_BOX_TEXTS box;
    box.caption = cut_text(call.text(0), BOX_TEXT_MAX);
    box.message = cut_text(call.text(1), BOX_TEXT_MAX);
    if (!call.arg(2)->IsObject())
        call.usage();
    v8::Local<v8::Object> field = call.arg(2).As<v8::Object>();
    v8::Local<v8::String> value_key = v8_text(call.isolate, "value");
    v8::Local<v8::Value> preset;
    if (!field->Get(call.context, value_key).ToLocal(&preset))
        call.usage();
    if (!preset->IsUndefined()) {
        std::string text;
        if (!value_text(call.isolate, preset, text))
            call.usage();
        box.edit_text = cut_text(std::move(text), BOX_TEXT_MAX);
    }
    for (int i = 3; i < call.count(); ++i)
        box.buttons.push_back(cut_text(call.text(i), BOX_TEXT_MAX));
    const int pressed = run_box(box, true);
    if (field->Set(call.context, value_key, v8_text(call.isolate, box.edit_text)).IsNothing())
        return;   // the setter threw: that exception stands
    call.result(pressed);
}

void script_mins_to_hms(SCRIPT_CALL& call)
{
    const double minutes = call.number(0);
    char text[64];
    format_duration(rounded(minutes * 60'000'000.0), text, sizeof text, false, true, true);
    call.result(std::string_view(text));
}

void script_num_val(SCRIPT_CALL& call)
{
    const std::string format = call.text(0);
    const double value = call.number(1);
    if (!is_single_float_format(format))
        call.fail_named("format must hold one floating-point conversion");
    char text[BOX_TEXT_MAX + 1];
    c_snprintf_one_double(text, sizeof text, format.c_str(), value);
    call.result(std::string_view(text));
}

void script_last_status_msg(SCRIPT_CALL& call)
{
    std::string text;
    {
        std::lock_guard hold(app_lock);
        text = status_text;
    }
    call.result(text);
}

void script_alert_box(SCRIPT_CALL& call)
{
    const std::string caption = call.text(0);
    const std::string message = call.text(1);
    message_box_printf(caption.c_str(), "%s", message.c_str());
}

void script_filename(SCRIPT_CALL& call)
{
    call.result(std::string_view(call.is_true(0) ? call.slot.path : call.slot.file_name));
}

void script_host_filename(SCRIPT_CALL& call)
{
    std::string module = executable_path();
    if (call.count() > 0 && !call.is_true(0))
        module = module.substr(module.find_last_of('/') + 1);
    char text[HOST_FILENAME_MAX + 1];
    std::snprintf(text, sizeof text, "%s V%s of %s", module.c_str(), VXM_PROGRAM_VERSION, VXM_BUILD_DATE);
    call.result(std::string_view(text));
}

void script_show_tty(SCRIPT_CALL& call)
{
    SCRIPT_SLOT& slot = call.slot;
    const bool previous = slot.console_shown != 0;
    if (call.count() > 0) {
        slot.console_shown = call.is_true(0) ? 1 : 0;
        for_each_bound_plot(slot, [&](SOURCE& plot) { plot.console_shown = slot.console_shown; });
        redraw_request = 1;
    }
    call.result_bool(previous);
}

void script_clear_tty(SCRIPT_CALL& call)
{
    for_each_bound_plot(call.slot, [](SOURCE& plot) {
        SOURCE_LOCK hold(plot);
        plot.clear_console();
    });
}

void script_set_tty_header(SCRIPT_CALL& call)
{
    const int64_t line = rounded(call.number(0));
    if (line != 0 && line != 1)
        call.usage();
    const std::string text = call.count() > 1 ? call.text(1) : std::string();
    SOURCE& head = run_head(call.bound_plot());
    std::string previous;
    {
        SOURCE_LOCK hold(head);
        char* header = head.console_header[line];
        previous = header;
        if (call.count() > 1)
            copy_text(header, TTY_HEADER_MAX + 1, text);
    }
    call.result(previous);
}

void script_bound_to_plot(SCRIPT_CALL& call)
{
    const SOURCE* bound = call.slot.bound_plot;
    call.result(bound != nullptr && bound->in_use ? display_position_of_source(bound) : -1);
}

void script_bind_to_plot(SCRIPT_CALL& call)
{
    const int position = rounded_int(call.number(0));
    SOURCE* plot = source_at_display_position(position);
    if (plot == nullptr || !plot->in_use)
        call.fail("ScriptBindToPlot: selection does not refer to a valid plot");
    for (const SCRIPT_SLOT& other : script_slots) {
        if (&other == &call.slot || !other.is_live() || other.bound_plot == nullptr)
            continue;
        if (other.bound_plot->primary == plot->primary)
            call.fail_named("Only one script at a time may access a plot from a given acquisition");
    }
    call.slot.bound_plot = plot;
}

void script_unbind(SCRIPT_CALL& call) { call.slot.bound_plot = nullptr; }

void script_end(SCRIPT_CALL& call)
{
    SCRIPT_SLOT& slot = call.slot;
    slot.terminated = 1;
    {
        std::lock_guard hold(app_lock);
        if (alert_text[0] == '\0')
            VX_status_printf("%s finished", slot.file_name);
    }
    if (script_host.unbind_script_from_sources != nullptr)
        script_host.unbind_script_from_sources(&slot);
    const int loaded = count_loaded_sources();
    for (int position = 0; position < loaded; ++position) {
        SOURCE* plot = source_at_display_position(position);
        if (plot != nullptr && plot->primary != nullptr && plot->primary->script == &slot)
            plot->primary->script = nullptr;
    }
}

void script_param_count(SCRIPT_CALL& call) { call.result(static_cast<double>(script_parameters.size())); }

void script_str_param(SCRIPT_CALL& call) { call.result(parameter(call)); }

void script_num_param(SCRIPT_CALL& call)
{
    const std::string& text = parameter(call);
    char* end = nullptr;
    const double value = c_strtod(text.c_str(), &end);
    if (end == text.c_str())
        call.fail_named("Specified parameter is non-numeric");
    call.result(value);
}

void file_exit_application(SCRIPT_CALL& call)
{
    const int code = call.count() > 0 ? rounded_int(call.converted(0)) : 0;
    if (script_host.request_exit != nullptr)
        script_host.request_exit(code);
}
