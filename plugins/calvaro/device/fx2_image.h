// The USB controller's firmware file: a 16,384-byte RAM image followed by the EEPROM image, with
// two serial-number placeholders that receive the unit's own serial-number descriptor before
// anything is written to the unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t FX2_RAM_BYTES = 16'384;
inline constexpr size_t FX2_MAX_BYTES = 32'768;
inline constexpr size_t SERNUM_DESCRIPTOR_BYTES = 66;

using SERNUM_DESCRIPTOR = std::array<uint8_t, SERNUM_DESCRIPTOR_BYTES>;

// "serial:date options" (or "serial:date" without options), at most 32 characters, as a USB string
// descriptor. The serial is cut at ':' or a blank, the date at a blank. Empty when the serial or
// the date is empty: such a unit cannot be given a sound descriptor.
std::optional<SERNUM_DESCRIPTOR> sernum_descriptor(const std::string& serial, const std::string& date,
                                                   const std::optional<std::string>& options);

// The placeholder the build leaves in the file: 0x42, 3, "Sernum" and 26 "0" in UTF-16LE.
SERNUM_DESCRIPTOR sernum_placeholder();

struct FX2_IMAGE {
    std::vector<uint8_t> ram;     // the first 16,384 bytes
    std::vector<uint8_t> eeprom;  // the rest, at most 16,384 bytes
};

// Checks a file's bytes (cut to 32,768) and puts the descriptor into its two placeholders. False
// with the message to show when the file is refused.
bool fx2_prepare_image(std::vector<uint8_t> file, const std::string& name, const SERNUM_DESCRIPTOR& descriptor,
                       FX2_IMAGE& image, std::string& error);
