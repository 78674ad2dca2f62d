#include "common/table_row.h"

std::string table_row_name(int line, const char* key)
{
    return "Segment table line " + std::to_string(line) + " (" + key + ")";
}
