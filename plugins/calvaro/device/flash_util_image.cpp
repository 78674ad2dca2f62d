// The FPGA design that programs the instrument's own SPI flash during an FPGA firmware update. This
// build carries its bitstream header only (design name, part, date and time, and an empty
// configuration): a real unit needs the maker's loader design in its place, while the simulated
// unit enters its flash loader on any configuration it is given.
#include "calvaro/device/flash_util_image.h"

namespace {

constexpr char DESIGN[] = "flash_util;COMPRESS=TRUE;UserID=0XFFFFFFFF;Version=2016.2";
constexpr char PART[] = "7a50tcsg324";
constexpr char DATE[] = "2018/05/18";
constexpr char TIME[] = "03:35:05";

}  // namespace

const unsigned char FLASH_UTIL_IMAGE[] = {
    0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01,
    // a: design, b: part, c: date, d: time, then e: the configuration's length (none here).
    'a', 0, sizeof DESIGN, 'f', 'l', 'a', 's', 'h', '_', 'u', 't', 'i', 'l', ';', 'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S',
    '=', 'T', 'R', 'U', 'E', ';', 'U', 's', 'e', 'r', 'I', 'D', '=', '0', 'X', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F',
    ';', 'V', 'e', 'r', 's', 'i', 'o', 'n', '=', '2', '0', '1', '6', '.', '2', 0,
    'b', 0, sizeof PART, '7', 'a', '5', '0', 't', 'c', 's', 'g', '3', '2', '4', 0,
    'c', 0, sizeof DATE, '2', '0', '1', '8', '/', '0', '5', '/', '1', '8', 0,
    'd', 0, sizeof TIME, '0', '3', ':', '3', '5', ':', '0', '5', 0,
    'e', 0, 0, 0, 0};
const unsigned FLASH_UTIL_IMAGE_SIZE = sizeof FLASH_UTIL_IMAGE;
