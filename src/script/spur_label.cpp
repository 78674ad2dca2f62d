#include "script/spur_label.h"

#include <cstdlib>
#include <cstring>

namespace {

struct UNIT {
    const char* name;
    double scale;
};

constexpr UNIT units[] = {{"GHz", 1e9}, {"MHz", 1e6}, {"kHz", 1e3}, {"Hz", 1.0}};

}  // namespace

void read_spur_label(const char* label, double& offset)
{
    char* end = nullptr;
    const double number = std::strtod(label, &end);
    if (end == label)
        return;
    while (*end == ' ')
        ++end;
    offset = number;
    for (const UNIT& unit : units) {
        if (std::strncmp(end, unit.name, std::strlen(unit.name)) == 0) {
            offset = number * unit.scale;
            return;
        }
    }
}
