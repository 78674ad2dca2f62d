// The filter fields of the plug-ins' segment tables: a filter text of the DSP library whose corner,
// the part after its last '/', may be a percentage of the segment's output Nyquist frequency
// ("LP10/58%"), which the engine puts in hertz in place of that part when it builds the segment.
#pragma once

#include <string>

// The field with its percent corner in hertz: when the part after the last '/' holds a '%', the
// number that part begins with (50 when none can be read) is taken as a percentage of the Nyquist
// frequency of output_hz and replaces the whole part, printed "%lf" ("LP10/58%x" at 1000 Hz reads
// "LP10/290.000000"). Other fields come back as they are.
std::string resolve_percent_corner(const std::string& field, double output_hz);

// The refusal of a filter field that could not be designed from the text resolved:
// `<row>: Error creating <filter> "<field>"` (the field as shown_field shows it), with
// ` (corner <hertz> Hz)` when a percent corner was put in hertz, then `: <error>`, the DSP
// library's quote of the resolved text left out.
std::string filter_design_refusal(const std::string& row, const char* filter, const std::string& field,
                                  const std::string& resolved, const std::string& error);
