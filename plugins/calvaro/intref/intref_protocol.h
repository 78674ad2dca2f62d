// The internal reference module's line protocol: the checksum both sides put on value lines, the
// checksummed commands the host sends, how a received line is sorted for dispatch, and the line
// assembly from received bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t INTREF_LINE_SIZE = 180;  // a line holds at most 179 characters

// CRC-16, polynomial 0x8005, initial value 0, bits fed least significant first into a register that
// shifts towards its top bit; no final reflection or XOR.
uint16_t intref_crc16(const void* bytes, size_t length);

struct INTREF_CRC_CHECK {
    bool match = false;
    bool readable = false;     // a checksum was found after the '$' (it may still exceed 16 bits)
    uint16_t calculated = 0;
    unsigned long expected = 0;
};

// Checks the "$hex" suffix of a value line: the checksum covers the text after the first blank up
// to the character before the last '$' (the comma ahead of the '$' is not covered). Any number of
// hex digits is read; a value above 0xFFFF never matches.
INTREF_CRC_CHECK intref_check_crc(std::string_view line);

// "CHn:SET <parameters>,$XXXX\r" with the parameters' checksum as four upper-case hex digits.
std::string intref_set_command(int channel, std::string_view parameters);

enum class INTREF_LINE_KIND {
    empty,
    free_text,     // no '$': echo, prompt, help text, terminal replies
    bad_checksum,
    ch_info,       // "CH1:INFO " / "CH2:INFO "
    cal_info,      // "CAL:INFO:CUR " / "CAL:INFO:USER " / "CAL:INFO:FACT "
    other          // any other checksummed line: dropped
};

struct INTREF_LINE_SORT {
    INTREF_LINE_KIND kind = INTREF_LINE_KIND::empty;
    int index = 0;  // channel 1 or 2 for INFO; 0 current, 1 user, 2 factory for CAL:INFO
    INTREF_CRC_CHECK crc;
};

INTREF_LINE_SORT intref_sort_line(std::string_view line);

// The command that stops a CAL:INFO report of the given kind (0 current, 1 user, 2 factory).
const char* intref_cal_info_stop_command(int kind);

// Assembles received bytes into lines ended by '\r' or '\n', trimmed of trailing white space.
// On the acquisition thread a line that already holds 179 characters refuses the next byte: the
// line is dropped as an overflow and that byte starts the next line. The configuration dialog's
// poll instead ends a line at its 179th character.
class INTREF_LINE_ASSEMBLER {
public:
    enum class EVENT { none, line, overflow };
    enum class MODE { drop_overflow, split_long };

    explicit INTREF_LINE_ASSEMBLER(MODE mode) : mode_(mode) {}

    // Takes one byte. After `line`, line() holds the finished line; after `overflow`, line()
    // holds the dropped text and the byte has started the next line.
    EVENT push(char byte);
    const std::string& line() const { return done_; }

private:
    void finish();

    MODE mode_;
    char buffer_[INTREF_LINE_SIZE]{};
    size_t length_ = 0;
    std::string done_;
};
