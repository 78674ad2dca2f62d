#include "common/filter_field.h"

bool check_filter_field(const std::string& field, const char* name, std::string& refusal)
{
    const size_t slash = field.rfind('/');
    const size_t percent = slash == std::string::npos ? std::string::npos : field.find('%', slash);
    if (percent == std::string::npos || percent + 1 == field.size()) {
        return true;
    }
    refusal = std::string(name) + " \"" + field + "\" has text after its percent corner";
    return false;
}
