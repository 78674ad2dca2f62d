// The FPGA design that turns the instrument's FPGA into the programmer of its own SPI flash.
#pragma once

extern const unsigned char FLASH_UTIL_IMAGE[];
extern const unsigned FLASH_UTIL_IMAGE_SIZE;
