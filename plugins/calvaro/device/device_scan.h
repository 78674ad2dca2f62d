// The instruments attached over USB: each with its list text and whether someone holds it.
#pragma once

#include <string>
#include <vector>

// The product text of the instrument and the name the lists give it.
inline constexpr char PRODUCT_MODEL[] = "77300A";
inline constexpr char INSTRUMENT_NAME[] = "Brisvale 77300A";

// An instrument as an enumeration finds it: its list text ("Brisvale 77300A (58526 447544)") and
// whether a run of this or another program holds it.
struct FOUND_DEVICE {
    std::string entry;
    bool in_use = false;
};

// Lists the attached instruments: the USB scan, replaced by tests.
using CALVARO_DEVICE_SCAN = std::vector<FOUND_DEVICE> (*)();
extern CALVARO_DEVICE_SCAN calvaro_device_scan;

// The list text of an instrument from its product and serial-number texts: the product "77300A"
// (any case) is named "Brisvale 77300A"; the serial's name ends at the first blank or colon and
// its options follow the first blank. At most 63 characters.
std::string device_entry_text(const char* product, const char* serial);

std::vector<FOUND_DEVICE> scan_usb_devices();
