#include "calvaro/device/fx2_image.h"

#include <algorithm>
#include <cstring>

namespace {

SERNUM_DESCRIPTOR string_descriptor(const std::string& text)
{
    SERNUM_DESCRIPTOR d{};
    d[0] = static_cast<uint8_t>(2 + 2 * text.size());
    d[1] = 3;
    for (size_t i = 0; i < text.size(); ++i)
        d[2 + 2 * i] = static_cast<uint8_t>(text[i]);
    return d;
}

}  // namespace

std::optional<SERNUM_DESCRIPTOR> sernum_descriptor(const std::string& serial_text, const std::string& date_text,
                                                   const std::optional<std::string>& options)
{
    const std::string serial = serial_text.substr(0, serial_text.find_first_of(": ")).substr(0, 32);
    const std::string date = date_text.substr(0, date_text.find(' '));
    if (serial.empty() || date.empty())
        return std::nullopt;
    std::string text = serial + ":" + date;
    if (options)
        text += " " + options->substr(0, 32);
    text = text.substr(0, 32);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return string_descriptor(text);
}

SERNUM_DESCRIPTOR sernum_placeholder()
{
    SERNUM_DESCRIPTOR d = string_descriptor("Sernum" + std::string(26, '0'));
    return d;
}

bool fx2_prepare_image(std::vector<uint8_t> file, const std::string& name, const SERNUM_DESCRIPTOR& descriptor,
                       FX2_IMAGE& image, std::string& error)
{
    if (file.size() > FX2_MAX_BYTES)
        file.resize(FX2_MAX_BYTES);
    if (file.size() <= FX2_RAM_BYTES) {
        error = "Invalid FX2 file '" + name + "' (" + std::to_string(file.size()) + " bytes)";
        return false;
    }
    const SERNUM_DESCRIPTOR placeholder = sernum_placeholder();
    std::vector<size_t> matches;
    for (size_t at = 0; at + SERNUM_DESCRIPTOR_BYTES <= file.size(); ++at)
        if (std::memcmp(file.data() + at, placeholder.data(), placeholder.size()) == 0)
            matches.push_back(at);
    if (matches.size() != 2) {
        error = "Image did not contain exactly two serial number placeholders -- update failed";
        return false;
    }
    for (size_t at : matches)
        std::copy(descriptor.begin(), descriptor.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    image.ram.assign(file.begin(), file.begin() + FX2_RAM_BYTES);
    image.eeprom.assign(file.begin() + FX2_RAM_BYTES, file.end());
    return true;
}
