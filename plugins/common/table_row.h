// The plug-ins' segment tables: how large a table file may be, and how a refusal names a row of a
// table: by its line, which the user can find.
#pragma once

#include <cstddef>
#include <string>

// The most bytes a segment table may have. Tables are a few kilobytes, and their most rows, each
// of the longest line, take about a megabyte; 16 MiB lies far above any table that can be used,
// yet a table of that size, of comments or blank lines only, is read in a fraction of a second.
inline constexpr size_t SEGMENT_TABLE_MAX_SIZE = size_t{16} << 20;

// "Segment table line <line> (<key>)", the line counted from 1 and key the row's name ("nbseg").
std::string table_row_name(int line, const char* key);
