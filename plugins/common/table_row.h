// The plug-ins' segment tables: how large a table file may be, and how a refusal names a row of a
// table: by its line, which the user can find.
#pragma once

#include <cstddef>
#include <string>

// The most bytes a segment table may have. Tables are a few kilobytes, and no more than a few
// thousand rows can ever be used; 64 MiB lies far above any real table, yet one of that size,
// comments or blank lines included, is read in well under a second.
inline constexpr size_t SEGMENT_TABLE_MAX_SIZE = size_t{64} << 20;

// "Segment table line <line> (<key>)", the line counted from 1 and key the row's name ("nbseg").
std::string table_row_name(int line, const char* key);
