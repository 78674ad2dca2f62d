// The offset a spur's label names: a number with an optional frequency unit.
#pragma once

// A label that starts with a number replaces the offset: "1.5kHz" and "1.5 kHz" give 1500,
// "250" gives 250. Hz, kHz, MHz and GHz are known; any other text after the number leaves the
// number as it is. A label without a leading number leaves the offset unchanged.
void read_spur_label(const char* label, double& offset);
