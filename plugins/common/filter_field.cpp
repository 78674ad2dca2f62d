#include "common/filter_field.h"

#include "common/number_field.h"

#include <cstdio>
#include <vector>

std::string resolve_percent_corner(const std::string& field, double output_hz)
{
    const size_t slash = field.rfind('/');
    if (slash == std::string::npos || field.find('%', slash) == std::string::npos) {
        return field;
    }
    double percent = 50;
    if (std::sscanf(field.c_str() + slash + 1, "%lf", &percent) != 1) {
        percent = 50;
    }
    const double corner_hz = percent * output_hz * 0.005;
    // "%lf" prints every digit before the point: up to 309 of them.
    std::vector<char> number(static_cast<size_t>(std::snprintf(nullptr, 0, "%lf", corner_hz)) + 1);
    std::snprintf(number.data(), number.size(), "%lf", corner_hz);
    return field.substr(0, slash + 1) + number.data();
}

std::string filter_design_refusal(const std::string& row, const char* filter, const std::string& field,
                                  const std::string& resolved, const std::string& error)
{
    std::string refusal = row + ": Error creating " + filter + " \"" + shown_field(field) + "\"";
    if (resolved != field) {
        refusal += " (corner " + resolved.substr(resolved.rfind('/') + 1) + " Hz)";
    }
    const std::string quote = ": '" + resolved + "'";
    const bool quoted =
        error.size() >= quote.size() && error.compare(error.size() - quote.size(), quote.size(), quote) == 0;
    return refusal + ": " + (quoted ? error.substr(0, error.size() - quote.size()) : error);
}
