#include "core/message_source.h"

#include <cctype>
#include <cstring>

int SRC::set_threshold(int level)
{
    const int old = output_threshold;
    output_threshold = level;
    return old;
}

void SRC::set_name(const char* new_name)
{
    cut_printf(source_name, sizeof source_name, "%s", new_name ? new_name : "");
}

SRC* SRC::attach_parent(SRC* new_parent, bool rename)
{
    SRC* old = parent_source;
    parent_source = new_parent;
    if (new_parent) {
        output_threshold = new_parent->output_threshold;
        if (rename && new_parent->source_name[0]) {
            char joined[NAME_SIZE];
            cut_printf(joined, sizeof joined, "%s::%s", new_parent->source_name, source_name);
            std::memcpy(source_name, joined, sizeof source_name);
        }
    }
    return old;
}

bool SRC::emit(SRC*, int level, const char* message) { return emit_to(console_stream(), level, message); }

bool SRC::emit_to(FILE* out, int level, const char* message)
{
    if (level >= output_threshold) {
        std::fprintf(out, "%s\n", message);
        std::fflush(out);
    }
    return true;
}

bool SRC::printf(int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    if (fmt)
        std::vsnprintf(text, sizeof text, fmt, args);
    else
        cut_printf(text, sizeof text, "%s", MISSING_TEXT);
    va_end(args);

    // Trailing white space goes, but never the first character.
    size_t length = std::strlen(text);
    while (length > 1 && std::isspace(static_cast<unsigned char>(text[length - 1])))
        text[--length] = 0;

    if (level >= LEVEL_ERROR)
        std::memcpy(last_message, text, sizeof last_message);
    return parent_source ? parent_source->emit(parent_source, level, text) : emit(this, level, text);
}
