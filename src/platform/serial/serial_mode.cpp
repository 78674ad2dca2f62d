#include "platform/serial/serial_mode.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// "on" or "off" (any case): 1 or 0; -2 for anything else.
int on_off(const std::string& value)
{
    if (strcasecmp(value.c_str(), "on") == 0)
        return 1;
    if (strcasecmp(value.c_str(), "off") == 0)
        return 0;
    return -2;
}

// A whole decimal number, or -1.
int whole_number(const std::string& value)
{
    if (value.empty() || value.size() > 9)
        return -1;
    for (const char c : value)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
    return std::atoi(value.c_str());
}

bool take(const std::string& key, const std::string& value, SERIAL_MODE* mode)
{
    const char* k = key.c_str();
    if (strcasecmp(k, "baud") == 0) {
        mode->baud = whole_number(value);
        return mode->baud > 0;
    }
    if (strcasecmp(k, "parity") == 0) {
        if (value.size() != 1 || !std::strchr("NEOMS", std::toupper(static_cast<unsigned char>(value[0]))))
            return false;
        mode->parity = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        return true;
    }
    if (strcasecmp(k, "data") == 0) {
        mode->data_bits = whole_number(value);
        return mode->data_bits >= 5 && mode->data_bits <= 8;
    }
    if (strcasecmp(k, "stop") == 0) {
        if (value == "1.5")
            mode->stop_bits = 2;
        else
            mode->stop_bits = whole_number(value);
        return mode->stop_bits == 1 || mode->stop_bits == 2;
    }
    int* flag = strcasecmp(k, "xon") == 0    ? &mode->xon
                : strcasecmp(k, "octs") == 0 ? &mode->octs
                : strcasecmp(k, "dtr") == 0  ? &mode->dtr
                : strcasecmp(k, "rts") == 0  ? &mode->rts
                                             : nullptr;
    if (flag == nullptr)
        return false;
    *flag = on_off(value);
    return *flag >= 0;
}

}  // namespace

bool parse_serial_mode(const char* text, SERIAL_MODE* mode)
{
    const char* p = text;
    while (*p != '\0') {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '\0')
            break;
        const char* word = p;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const std::string item(word, p);
        const size_t equals = item.find('=');
        if (equals == std::string::npos || !take(item.substr(0, equals), item.substr(equals + 1), mode))
            return false;
    }
    return true;
}
