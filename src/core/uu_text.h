// One uuencoded line: a length character, then four characters for every three bytes, with the
// value 0 written as '`'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string uu_encode_line(const uint8_t* bytes, size_t length);
// Appends the line's bytes; false when the line is shorter than its length character says.
bool uu_decode_line(const std::string& line, std::vector<uint8_t>& out);
