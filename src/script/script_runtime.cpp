#include "script/script_runtime.h"

#include "core/app_lock.h"
#include "core/message_boxes.h"
#include "core/processes.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"
#include "script/script_calls.h"
#include "script/script_host.h"
#include "settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

SCRIPT_HOST script_host;
std::vector<std::string> script_parameters;

namespace {

void request_menu_rebuild()
{
    if (script_host.menu_rebuild_request != nullptr)
        *script_host.menu_rebuild_request = 1;
}

bool menu_rebuild_pending()
{
    return script_host.menu_rebuild_request != nullptr && *script_host.menu_rebuild_request != 0;
}

void refresh_menu_marks()
{
    if (script_host.refresh_menu_state != nullptr)
        script_host.refresh_menu_state();
}

// Removes every recent entry naming the path; the caller holds app_lock when the list may be
// read elsewhere.
void forget_recent_script(const std::string& path)
{
    if (script_host.recent_scripts == nullptr)
        return;
    std::erase_if(*script_host.recent_scripts, [&](const RECENT_SCRIPT_TEXT& entry) { return entry.path == path; });
}

// The part of the path after its last '/' (or '\' in a path written on Windows).
const char* file_name_of(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

// The path from the root: a script named relative to the working folder keeps its full path, for
// ScriptFilename(true) and for the recent list, which runs it again from wherever the program
// was started.
std::string full_path(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

bool choose_path(std::string& path, const char* title)
{
    return script_host.choose_script_open_path != nullptr && script_host.choose_script_open_path(path, title);
}

// The most bytes a script may have. Scripts are a few kilobytes; 64 MiB lies far above any script
// written or generated for the program, and far below the longest text the engine takes.
constexpr uint64_t MAX_SCRIPT_SIZE = uint64_t{64} << 20;
static_assert(MAX_SCRIPT_SIZE < static_cast<uint64_t>(v8::String::kMaxLength));

bool read_whole_file(const char* path, std::string& contents)
{
    READ_OPENING opening;
    bool read = false;
    try {
        read = read_whole_regular_file(path, contents, opening, MAX_SCRIPT_SIZE);
    } catch (const std::bad_alloc&) {
        VX_failure_printf("Out of memory");
        return false;
    }
    if (!opening.opened) {
        forget_recent_script(path);
        request_menu_rebuild();
        refresh_menu_marks();
        VX_failure_printf("Couldn't open %s: %s", path, opening.reason().c_str());
        return false;
    }
    if (!read) {
        VX_failure_printf("Couldn't read %s: %s", path, opening.reason().c_str());
        return false;
    }
    return true;
}

// Loads, compiles and runs the slot's file in its context.
bool run_file(v8::Isolate* isolate, SCRIPT_SLOT& slot)
{
    std::string source;
    if (!read_whole_file(slot.path, source))
        return false;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = slot_context(isolate, slot);
    v8::Context::Scope context_scope(context);
    SCRIPT_ENTRY entry(slot);
    v8::TryCatch caught(isolate);
    v8::Local<v8::String> text;
    if (!v8::String::NewFromUtf8(isolate, source.data(), v8::NewStringType::kNormal, static_cast<int>(source.size()))
             .ToLocal(&text)) {
        VX_failure_printf("Out of memory");
        return false;
    }
    v8::ScriptOrigin origin = script_origin(isolate, v8_text(isolate, slot.path));
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> result;
    if (!v8::Script::Compile(context, text, &origin).ToLocal(&script) || !script->Run(context).ToLocal(&result)) {
        report_script_exception(slot, caught);
        return false;
    }
    return true;
}

// Ends a slot that is free of calls: its context freed, the slot reset.
void free_slot(SCRIPT_SLOT& slot)
{
    dispose_slot_context(slot);
    SCRIPT_SLOT::reset(&slot);
    slot_calls(slot) = SLOT_CALLS{};
}

SCRIPT_SLOT* first_free_slot()
{
    for (SCRIPT_SLOT& slot : script_slots) {
        if (!slot.in_use)
            return &slot;
    }
    return nullptr;
}

}  // namespace

bool run_script(const char* requested)
{
    std::string path = requested != nullptr ? requested : "";
    if (path.empty() && !choose_path(path, "Execute measurement script"))
        return false;
    path = full_path(path);
    if (path.size() > MAX_SCRIPT_PATH) {
        char reason[256];
        VX_failure_printf("Couldn't open %s: %s", path.c_str(), format_system_error(reason, sizeof reason, ENAMETOOLONG));
        return false;
    }
    remember_recent_script(path);
    if (path != INI_last_script) {
        std::lock_guard hold(app_lock);
        std::snprintf(INI_last_script, sizeof INI_last_script, "%s", path.c_str());
        request_menu_rebuild();
    }
    custom_window_title[0] = '\0';

    SCRIPT_SLOT* free = first_free_slot();
    if (free == nullptr) {
        VX_user_error_printf("Error: %d scripts are already running, no free slots available", MAX_SCRIPT_SLOTS);
        return false;
    }
    SCRIPT_SLOT& slot = *free;
    SCRIPT_SLOT::reset(&slot);
    slot_calls(slot) = SLOT_CALLS{};
    slot.in_use = 1;
    std::snprintf(slot.path, sizeof slot.path, "%s", path.c_str());
    std::snprintf(slot.file_name, sizeof slot.file_name, "%s", file_name_of(slot.path));
    VX_status_printf("Executing %s", slot.path);

    v8::Isolate* isolate = script_isolate();
    if (isolate != nullptr) {
        v8::HandleScope scope(isolate);
        slot.context = build_script_globals(isolate);
    }
    if (slot.context == nullptr) {
        VX_failure_printf("Couldn't create V8 context");
        release_script_slot(&slot);
        return false;
    }
    v8::HandleScope scope(isolate);
    slot_context(isolate, slot)->SetAlignedPointerInEmbedderData(SLOT_DATA_INDEX, &slot);

    if (!run_file(isolate, slot) || slot.terminated) {
        // One stopped for a close request keeps the runs it started until the question is
        // answered: the main loop lets it go.
        if (!slot_calls(slot).stopped_for_close)
            release_script_slot(&slot);
        return false;
    }
    slot.has_setup_handler = script_has_function(slot, "EventAcqSetup") ? 1 : 0;
    VX_debug_printf("Script %s setup handler\n", slot.has_setup_handler ? "has" : "does not have");
    if (!script_has_function(slot, "EventRunScript")) {
        release_script_slot(&slot);
        return false;
    }
    call_script_function(slot, "EventRunScript", 0, nullptr, true);
    return true;
}

void report_script_exception(SCRIPT_SLOT& slot, v8::TryCatch& caught)
{
    VX_debug_printf("Reporting exception\n");
    SLOT_CALLS& state = slot_calls(slot);
    if (caught.HasTerminated()) {
        // A stop by the user reports nothing; the watchdog left its text.
        const std::string report = std::move(state.stop_report);
        state.stop_report.clear();
        if (report.empty() || slot.terminated)
            return;
        slot.terminated = 1;
        // A script stopped so that a close request could be asked about failed in nothing: the
        // runs go on until the answer.
        if (!state.stopped_for_close && script_host.close_failed_acquisitions != nullptr)
            script_host.close_failed_acquisitions();
        VX_failure_printf("%s", report.c_str());
        return;
    }
    if (slot.terminated)
        return;
    slot.terminated = 1;
    if (script_host.close_failed_acquisitions != nullptr)
        script_host.close_failed_acquisitions();
    v8::Isolate* isolate = script_isolate();
    v8::HandleScope scope(isolate);
    std::string text;
    if (!value_text(isolate, caught.Exception(), text))
        text = "<string conversion failed>";
    v8::Local<v8::Message> message = caught.Message();
    if (message.IsEmpty()) {
        VX_failure_printf("%s", text.c_str());
        return;
    }
    std::string origin;
    if (!value_text(isolate, message->GetScriptResourceName(), origin))
        origin = "<string conversion failed>";
    const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
    VX_failure_printf("%s %d: %s", origin.c_str(), line, text.c_str());
}

v8::MaybeLocal<v8::Value> call_script_function(SCRIPT_SLOT& slot, const char* name, int argc,
                                               v8::Local<v8::Value>* argv, bool quiet)
{
    v8::Isolate* isolate = script_isolate();
    if (isolate == nullptr || !slot.in_use || slot.context == nullptr || slot_calls(slot).stopped)
        return {};
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::Context> context = slot_context(isolate, slot);
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> function;
    if (!context->Global()->Get(context, v8_text(isolate, name)).ToLocal(&function) || function->IsUndefined()) {
        if (!quiet)
            VX_failure_printf("Script does not provide %s()", name);
        return {};
    }
    SCRIPT_ENTRY entry(slot);
    v8::TryCatch caught(isolate);
    v8::Local<v8::Value> result;
    bool called = false;
    if (function->IsObject() && function.As<v8::Object>()->IsCallable())
        called = function.As<v8::Object>()->CallAsFunction(context, context->Global(), argc, argv).ToLocal(&result);
    else
        isolate->ThrowException(v8::Exception::TypeError(v8_text(isolate, std::string(name) + " is not a function")));
    if (!called) {
        report_script_exception(slot, caught);
        return {};
    }
    return scope.Escape(result);
}

bool script_has_function(SCRIPT_SLOT& slot, const char* name)
{
    v8::Isolate* isolate = script_isolate();
    if (isolate == nullptr || slot.context == nullptr)
        return false;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = slot_context(isolate, slot);
    v8::TryCatch caught(isolate);
    v8::Local<v8::Value> value;
    return context->Global()->Get(context, v8_text(isolate, name)).ToLocal(&value) && !value->IsUndefined();
}

void dispose_slot_context(SCRIPT_SLOT& slot)
{
    delete slot.context;
    slot.context = nullptr;
}

void release_script_slot(SCRIPT_SLOT* slot)
{
    SLOT_CALLS& state = slot_calls(*slot);
    if (state.release_pending)
        return;
    slot->terminated = 1;
    // The run head is taken before the unbinding stops the run, which dissolves it.
    SOURCE* bound = slot->bound_plot;
    SOURCE* head = bound == nullptr ? nullptr : bound->primary != nullptr ? bound->primary : bound->owner;
    slot->bound_plot = nullptr;
    const int unbound =
        script_host.unbind_script_from_sources != nullptr ? script_host.unbind_script_from_sources(slot) : 0;
    if (unbound > 0 && head != nullptr)
        head->console_printf("Script terminated");
    if (state.depth > 0) {
        // A call of this script is on the stack: stop its JavaScript now, free the slot when the
        // call returns.
        state.stopped = true;
        state.release_pending = true;
        terminate_script_execution();
        return;
    }
    free_slot(*slot);
}

void release_scripts_stopped_for_close()
{
    for (SCRIPT_SLOT& slot : script_slots) {
        const SLOT_CALLS& state = slot_calls(slot);
        if (!slot.in_use || !state.stopped_for_close || state.release_pending)
            continue;
        const int runs = static_cast<int>(std::count_if(std::begin(sources), std::end(sources), [&](const SOURCE& plot) {
            return plot.in_use && plot.owner == &plot && plot.script == &slot && plot.acquiring();
        }));
        const std::string path = slot.path;
        release_script_slot(&slot);
        // Said once the runs have ended, so that their own last words come before it.
        if (runs == 0)
            VX_status_printf("Close cancelled; %s stays stopped", path.c_str());
        else if (runs == 1)
            VX_status_printf("Close cancelled; %s stays stopped and its run ended with it", path.c_str());
        else
            VX_status_printf("Close cancelled; %s stays stopped and its %d runs ended with it", path.c_str(), runs);
    }
}

void stop_all_scripts()
{
    int stopped = 0;
    for (SCRIPT_SLOT& slot : script_slots) {
        if (!slot.is_live())
            continue;
        release_script_slot(&slot);
        ++stopped;
    }
    VX_status_printf("%d script(s) stopped", stopped);
    transient_status_printf("%s", "");
}

void remember_recent_script(const std::string& path)
{
    if (script_host.recent_scripts == nullptr)
        return;
    std::vector<RECENT_SCRIPT_TEXT>& recent = *script_host.recent_scripts;
    const double now = mjd_now(nullptr);
    auto same = std::find_if(recent.begin(), recent.end(), [&](const RECENT_SCRIPT_TEXT& entry) { return entry.path == path; });
    if (same != recent.end()) {
        same->mjd = now;
    } else {
        if (recent.size() < static_cast<size_t>(RECENT_SCRIPT_COUNT)) {
            recent.push_back({now, path});
        } else {
            auto oldest = std::min_element(recent.begin(), recent.end(),
                                           [](const RECENT_SCRIPT_TEXT& a, const RECENT_SCRIPT_TEXT& b) { return a.mjd < b.mjd; });
            *oldest = {now, path};
        }
        request_menu_rebuild();
    }
    if (menu_rebuild_pending())
        refresh_menu_marks();
}

bool delete_script_file()
{
    std::string path;
    if (!choose_path(path, "Delete measurement script"))
        return false;
    if (!confirm_yes_no(nullptr, "Delete measurement script", "Delete %s?", path.c_str()))
        return false;
    {
        std::lock_guard hold(app_lock);
        forget_recent_script(path);
    }
    const bool deleted = std::remove(path.c_str()) == 0;
    const int error = errno;
    request_menu_rebuild();
    refresh_menu_marks();
    if (!deleted) {
        VX_failure_printf("Couldn't delete %s: %s", path.c_str(), std::strerror(error));
        return true;
    }
    VX_status_printf("%s deleted", path.c_str());
    return true;
}

bool edit_script_file()
{
    std::string path;
    if (!choose_path(path, "Edit measurement script"))
        return false;
    remember_recent_script(path);
    VX_status_printf("Editing %s", path.c_str());
    shell_open(path.c_str());
    return true;
}
