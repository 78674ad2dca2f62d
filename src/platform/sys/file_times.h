// File times in microseconds since 1601-01-01 00:00 UTC.
#pragma once

#include <cstdint>

// Reads the last-write time and, when asked, the creation time (the birth time where the file
// system records one, else the last-write time). False when the file cannot be examined.
bool read_file_times_us(const char* path, int64_t* last_write_us, int64_t* creation_us);
