#include "core/message_boxes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sys/system_error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

std::atomic<int> drawing_suspended{0};

namespace {

constexpr size_t MESSAGE_SIZE = REPORT_TEXT_SIZE;
constexpr const char* MISSING_FORMAT = "(String missing or too large)";

std::atomic<unsigned> message_box_style{0};
std::atomic<const bool*> confirm_defaults_setting{nullptr};

// Formats into the caller's buffer (callers may be on any thread, so no shared buffer).
void format_message(char (&text)[MESSAGE_SIZE], const char* fmt, va_list args)
{
    if (!fmt || std::strlen(fmt) > MESSAGE_SIZE) {
        std::snprintf(text, sizeof text, "%s", MISSING_FORMAT);
        return;
    }
    std::vsnprintf(text, sizeof text, fmt, args);
}

bool ask(UiWindow* owner, bool default_yes, const char* caption, const char* fmt, va_list args)
{
    char text[MESSAGE_SIZE];
    format_message(text, fmt, args);
    const unsigned style =
        mb_yes_no | mb_icon_question | (default_yes ? mb_default_button1 : mb_default_button2);
    return ui_message_box(owner, text, caption, style) != id_no;
}

bool confirm_default()
{
    const bool* setting = confirm_defaults_setting.load();
    return setting && *setting;
}

}  // namespace

int message_box_printf(const char* caption, const char* fmt, ...)
{
    char text[MESSAGE_SIZE];
    va_list args;
    va_start(args, fmt);
    format_message(text, fmt, args);
    va_end(args);
    return ui_message_box(nullptr, text, caption ? caption : "Error", message_box_style.load());
}

int owned_message_box_printf(UiWindow* owner, const char* caption, const char* fmt, ...)
{
    char text[MESSAGE_SIZE];
    va_list args;
    va_start(args, fmt);
    format_message(text, fmt, args);
    va_end(args);
    ui_focus_window(owner);
    return ui_message_box(owner, text, caption ? caption : "Error", message_box_style.load());
}

unsigned set_message_box_style(unsigned style)
{
    return message_box_style.exchange(style);
}

bool ask_yes_no(UiWindow* owner, bool default_yes, const char* caption, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const bool yes = ask(owner, default_yes, caption, fmt, args);
    va_end(args);
    return yes;
}

bool confirm_yes_no(UiWindow* owner, const char* caption, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const bool yes = ask(owner, confirm_default(), caption, fmt, args);
    va_end(args);
    return yes;
}

bool confirm_yes_no_counted(UiWindow* owner, const char* caption, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ++drawing_suspended;
    const bool yes = ask(owner, confirm_default(), caption, fmt, args);
    --drawing_suspended;
    va_end(args);
    return yes;
}

void show_last_error(const char* fmt, ...)
{
    const int error = errno;
    char system_text[512];
    format_system_error(system_text, sizeof system_text, error);
    char caption[MESSAGE_SIZE] = "Error";
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(caption, sizeof caption, fmt, args);
        va_end(args);
    }
    ui_message_box(nullptr, system_text, caption, mb_ok | mb_icon_information);
}

void bind_confirm_defaults(const bool* setting)
{
    confirm_defaults_setting = setting;
}
