// The "Stability Ch" field: up to four comma-separated subexpressions "first-second", each a
// pair of different ADC numbers (0 to 3). The set-up check and the measurement engine read it
// with this one parser, so a field the engine would refuse is refused before a run starts.
#pragma once

#include <string>
#include <vector>

inline constexpr int MAX_STABILITY_EXPRESSIONS = 4;

struct ADC_PAIR {
    int first;
    int second;
};

// The pairs of the field, or false with the refusal's text in `error`; after a refusal for too
// many subexpressions `pairs` holds them all.
bool parse_stability_expressions(const char* text, std::vector<ADC_PAIR>& pairs, std::string& error);
