// What the internal reference module and a firmware file hand the plug-in, as arbitrary bytes: the
// bytes as received lines (assembled, sorted, their checksums read, INFO and CAL:INFO fields
// parsed) and as a HEX firmware file. Lines stay within 179 characters and an accepted image
// within the flash.
#include "calvaro/intref/intref_protocol.h"
#include "calvaro/intref/intref_status.h"
#include "calvaro/intref/isp_hex_image.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (auto mode : {INTREF_LINE_ASSEMBLER::MODE::drop_overflow, INTREF_LINE_ASSEMBLER::MODE::split_long}) {
        INTREF_LINE_ASSEMBLER lines(mode);
        for (char c : text) {
            if (lines.push(c) != INTREF_LINE_ASSEMBLER::EVENT::line)
                continue;
            const std::string& line = lines.line();
            FUZZ_CHECK(line.size() < INTREF_LINE_SIZE);
            intref_sort_line(line);
            std::vector<std::string> fields;
            intref_parse_info(line, true, fields);
            for (const std::string& f : fields)
                FUZZ_CHECK(f.size() < INTREF_LINE_SIZE);
            std::array<INTREF_CAL_GROUP, 3> groups;
            intref_parse_cal_info(line, groups);
            for (const INTREF_CAL_GROUP& g : groups)
                FUZZ_CHECK(g.source >= 0 && g.source <= 2);
        }
    }
    ISP_HEX_IMAGE image;
    std::string error;
    if (isp_read_hex(text, image, error))
        FUZZ_CHECK(!image.bytes.empty() && image.bytes.size() <= ISP_MAX_IMAGE);
    return 0;
}
