#include "core/path_helpers.h"

#include "core/text_helpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const char* sanitize_filename(const char* text, bool keep_path_chars, bool keep_dots)
{
    static char result[260];
    // A line break or another control character stands as the blank that the legend shows for it.
    const std::string shown = controls_as_blanks(text);
    size_t written = 0;
    for (size_t i = 0; i < 259 && i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        char keep = '\0';
        if (std::isalnum(c) && c < 0x80)
            keep = static_cast<char>(c);
        else if (c == ' ' || c >= 0x80)
            keep = written > 0 ? ' ' : '\0';
        else if (std::strchr("&'()-_~", c) != nullptr)
            keep = static_cast<char>(c);
        else if (std::strchr("\"$:\\/", c) != nullptr)
            keep = keep_path_chars ? static_cast<char>(c) : '-';
        else if (c == '.')
            keep = keep_dots ? '.' : '-';
        if (keep != '\0')
            result[written++] = keep;
    }
    result[written] = '\0';
    return result;
}

std::string file_name_from(const std::string& text, size_t max_bytes)
{
    std::string name;
    for (const char c : controls_as_blanks(text.c_str())) {
        const bool blank = c == ' ' || std::strchr("/\\*?", c) != nullptr;
        if (!blank)
            name += c;
        else if (!name.empty() && name.back() != ' ')
            name += ' ';
    }
    if (name.size() > max_bytes) {
        size_t cut = max_bytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.erase(cut);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

char* make_path(const char* name, const char* folder, char* buffer, size_t size)
{
    if (folder == nullptr || folder[0] == '\0' || name[0] == '/')
        std::snprintf(buffer, size, "%s", name);
    else if (folder[std::strlen(folder) - 1] == '/')
        std::snprintf(buffer, size, "%s%s", folder, name);
    else
        std::snprintf(buffer, size, "%s/%s", folder, name);
    return buffer;
}

std::string path_beside_program(const std::string& program_path, const char* marker, const char* file_name)
{
    const char* found = stristr(program_path.c_str(), marker);
    if (found == nullptr)
        return program_path;
    return program_path.substr(0, static_cast<size_t>(found - program_path.c_str())) + file_name;
}
