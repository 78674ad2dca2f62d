// The Brisvale 77300A as a device of the simulated bus: the USB controller's vendor requests,
// the FPGA's commands and packets (measurement design, or the flash loader once an image is
// loaded from the host) with I/Q samples of modelled inputs, the board's synthesiser, attenuators, oven and monitors, the ADCs behind
// the programmable state machine, the controller's RAM and EEPROM, and the SPI flash.
//
// The serial text is the serial-number descriptor, optionally followed by '|' and settings
// "key=value" separated by ',' (the descriptor is the text before '|'):
//   fpga=M.mm      FPGA version (default 1.14)          usb=M.mm    controller version (2.05)
//   hram=0xWORD    external RAM identity (0x0D82)       stale=N     bytes waiting in the data path
//   flash=blank    an erased flash: a reload leaves DONE low         notdone=1   DONE low at start
//   lostdone=1     the FPGA loses its configuration at a port reset (INIT_B stays high)
//   flash=stuck    the flash never finishes a write     oven=stuck  the oven controller stays on
//   pll=unlocked   the synthesiser reports an unlocked PLL          pace=0      data unpaced
//   overrun=N, gap=N, badtype=N, count=N:C   the N-th data packet (from 1) carries the error bit,
//                  skips a sync word, has type 0x05, or counts C samples
//   flip=N         byte N of the flash reads back inverted
//   inK=HZ:DBFS[:PM_HZ:PM_RAD:NOISE_RAD]   input K (0..3): carrier, level, PM tone, white phase
//                  noise (default 10 MHz at -6 dBFS, clean); seed=N seeds the noise
//   payload=zero   data packets without samples (the packet headers only)
//   eepromflip=N   byte N of the controller's EEPROM reads back inverted
//   vin=V, amps=A  input supply (12 V) and the current of each of the two rails (1 A)
//   mainboard=0    no main board (its ID resistor reads open)
//   lsbs=stuck     the two lowest bits of the ADCs' test pattern stay 0
//   capture=short  a raw capture returns half the samples asked for
// ADCs whose register 13 holds 6 send the test pattern (PRBS9) in raw captures.
// A descriptor with the option word "intref" (or "ir") carries the simulated internal reference
// module behind the option UART (commands 144-146, status bytes 48-50 and 248-503):
//   ktq=1          the module has the atomic standard      uarterr=N   the N-th status packet
//                                                          counts a UART start-bit error
#pragma once

#include "sim/usb/device_model.h"

namespace usbsim {

inline constexpr const char* CALVARO_CLASS = "Brisvale 77300A";

// A request outside the instrument's set that reads (and empties) the model's journal: one line
// per vendor request ("R code value index data"), command ("C bytes", "C 10 count" for a PSM
// chunk), ADC register write ("A adc register value"), synthesiser register ("L register value")
// and new synthesiser output ("CLK D=.. I=.. N=../.. VCO=.. OUT=..").
inline constexpr uint8_t SIM_JOURNAL_REQUEST = 0x5E;

std::unique_ptr<DEVICE_MODEL> make_calvaro(const std::string& serial, int descriptors);

}  // namespace usbsim
