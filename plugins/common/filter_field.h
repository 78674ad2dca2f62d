// The filter fields of the plug-ins' segment tables: a filter text of the DSP library whose corner,
// the part after its last '/', may be a percentage of the segment's output Nyquist frequency
// ("LP10/58%"), which the engine puts in hertz in place of that part when it builds the segment.
#pragma once

#include <string>

// False for a field with text after its percent corner ("HP2/1% extra"), which putting the corner
// in hertz would drop, with the refusal `<name> "<field>" has text after its percent corner`.
bool check_filter_field(const std::string& field, const char* name, std::string& refusal);
