// How a refusal names a row of a plug-in's segment table: by its line, which the user can find.
#pragma once

#include <string>

// "Segment table line <line> (<key>)", the line counted from 1 and key the row's name ("nbseg").
std::string table_row_name(int line, const char* key);
