// The bootstrap configuration that turns the FPGA module into a USB-to-SPI bridge for its
// configuration PROM, carried inside the plug-in.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int BOOTSTRAP_SIZE = 380475;

// The bitstream file: a header naming the design "XEM3005_util.ncd" and the part "3s1200eft256",
// then the dummy and sync words, the design's length (32 bits, big-endian) and the design.
const std::vector<uint8_t>& bootstrap_bitstream();
