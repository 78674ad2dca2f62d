#include "calvaro/device/instrument_identity.h"

#include "core/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double PRODUCTION_FROM = 58660;
constexpr double EARLY_PRODUCTION_BELOW = 58710;
constexpr char REFERENCE_SERIAL[] = "58526.447544";

struct BAND_PLAN {
    std::array<double, 4> low, high;
};
constexpr BAND_PLAN PRODUCTION_BANDS = {{0, 50.5, 97.5, 149.4}, {51, 110, 149.5, 205}};
constexpr BAND_PLAN OTHER_BANDS = {{0, 51, 94, 140}, {51, 120, 168, 205}};

bool contains(const std::string& text, const char* word)
{
    return stristr(text.c_str(), word) != nullptr;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string claim_name(const char* serial)
{
    std::string name = descriptor_serial(serial ? serial : "");
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string descriptor_serial(const std::string& descriptor, size_t max_length)
{
    return descriptor.substr(0, std::min(descriptor.find_first_of(" :"), max_length));
}

double descriptor_serial_value(const std::string& descriptor, std::string* text)
{
    const std::string head = descriptor.substr(0, 32);
    const size_t dot = head.rfind('.');
    if (dot == std::string::npos || dot < 5 || dot + 1 >= head.size())
        return 0;
    const std::string digits = head.substr(dot - 5, 7);
    const double value = std::strtod(digits.c_str(), nullptr);
    if (text && value > 0)
        *text = digits;
    return value;
}

CV_IDENTITY read_identity(const std::string& descriptor)
{
    CV_IDENTITY id;
    id.serial = descriptor_serial(descriptor, 63);
    const size_t blank = descriptor.find(' ');
    if (blank != std::string::npos)
        id.options = descriptor.substr(blank + 1, 63);
    id.serial_value = descriptor_serial_value(descriptor, &id.serial_value_text);
    char* end = nullptr;
    const double converted = std::strtod(id.serial_value_text.c_str(), &end);
    if (!id.serial_value_text.empty() && end && *end == '\0') {
        id.production = converted >= PRODUCTION_FROM;
        id.early_production = converted < EARLY_PRODUCTION_BELOW;
    }
    id.reference_unit = upper(id.serial).find(upper(REFERENCE_SERIAL)) != std::string::npos;
    id.mod4 = contains(id.options, "mod4") || contains(id.options, "m4");
    id.intref = contains(id.options, "intref") || contains(id.options, "ir");
    const BAND_PLAN& plan = id.production ? PRODUCTION_BANDS : OTHER_BANDS;
    id.band_low_mhz = plan.low;
    id.band_high_mhz = plan.high;
    return id;
}
