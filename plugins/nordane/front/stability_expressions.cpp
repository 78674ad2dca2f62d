#include "nordane/front/stability_expressions.h"

#include <cstdio>
#include <cstring>

bool parse_stability_expressions(const char* text, std::vector<ADC_PAIR>& pairs, std::string& error)
{
    pairs.clear();
    const std::string field = text ? text : "";
    size_t start = 0;
    while (start <= field.size()) {
        const size_t comma = std::min(field.find(',', start), field.size());
        const std::string part = field.substr(start, comma - start);
        start = comma + 1;
        if (part.find_first_not_of(" \t") == std::string::npos)
            continue;
        ADC_PAIR p{};
        int used = 0;
        if (part.find('-') == std::string::npos || std::sscanf(part.c_str(), " %d - %d %n", &p.first, &p.second, &used) != 2 ||
            part.find_first_not_of(" \t", static_cast<size_t>(used)) != std::string::npos) {
            error = "Stability measurement requires two ADC input channels in each 'Stability' subexpression";
            return false;
        }
        if (p.first == p.second) {
            error = "Stability measurement requires two different ADC input channels in each 'Stability' subexpression";
            return false;
        }
        if (p.first < 0 || p.first > 3 || p.second < 0 || p.second > 3) {
            error = "Stability measurement requires ADC input channels 0 to 3 in each 'Stability' subexpression";
            return false;
        }
        pairs.push_back(p);
    }
    if (pairs.empty()) {
        error = "Stability measurement requires at least one subexpression in the 'Stability' field";
        return false;
    }
    if (static_cast<int>(pairs.size()) > MAX_STABILITY_EXPRESSIONS) {
        char t[128];
        std::snprintf(t, sizeof t, "More than %d subexpressions were found in the 'Stability' field",
                      MAX_STABILITY_EXPRESSIONS);
        error = t;
        return false;
    }
    return true;
}
