// The Brisvale 77300A as a device of the simulated bus: the USB controller's vendor requests,
// the FPGA's commands and packets (measurement design, or the flash loader once an image is
// loaded from the host) with I/Q samples of modelled inputs, the board's synthesiser, attenuators, oven and monitors, the ADCs behind
// the programmable state machine, the controller's RAM and EEPROM, and the SPI flash.
//
// The serial text is the serial-number descriptor, optionally followed by '|' and settings
// "key=value" separated by ',' (the descriptor is the text before '|', a '+' in it standing for a
// blank, as in "calvaro:58710.300004+intref"):
//   fpga=M.mm      FPGA version (default 1.14)          usb=M.mm    controller version (2.05)
//   hram=0xWORD    external RAM identity (0x0D82)       stale=N     bytes waiting in the data path
//   flash=blank    an erased flash: a reload leaves DONE low         notdone=1   DONE low at start
//   lostdone=1     the FPGA loses its configuration at a port reset (INIT_B stays high)
//   flash=stuck    the flash never finishes a write     oven=stuck  the oven controller stays on
//   pll=unlocked   the synthesiser reports an unlocked PLL          pace=0      data unpaced
//   overrun=N, gap=N, badtype=N, count=N:C   the N-th data packet (from 1) carries the error bit,
//                  skips a sync word, has type 0x05, or counts C samples; after the error bit
//                  the status packets carry it too, with the FIFO's peak fill at its whole
//                  size, until the next stream starts
//   flip=N         byte N of the flash reads back inverted
//   stall=N, unplug=N, short=N, no_echo=1   the stream faults every simulated instrument has
//                  (sim/usb/stream_faults.h): no data once N data packets were sent, the
//                  connection drops there, the N-th transfer (from 0) comes half full, the
//                  session token is never echoed
//   held=N, held_ms=MS   the simulator is held MS milliseconds while it makes each data transfer
//                  from the N-th (from 0) on, as a busy machine or a stopped program holds it
//   payload=zero   data packets without samples (the packet headers only)
// The signals (iq_synth.h has the model):
//   inK=HZ:DBFS[:PM_HZ:PM_RAD[:WPM_DBC]]   source K (0..3): carrier (Hz), level (dBFS at the ADC
//                  with its attenuator at the default 10 dB), a PM tone (Hz, peak rad), white PM L (dBc/Hz);
//                  default 10 MHz at -6 dBFS, clean. White PM is white over the ADC's band: each
//                  stream's phase spectrum is L x the decimator's aliased droop, L at low offsets,
//                  so a droop-compensated spectrum reads L; with droop=0 each stream's phase
//                  has sigma^2 = 10^(L/10) x f_s rad^2 per sample, independent samples
//   amK=HZ:DEPTH   an AM tone on source K: its amplitude times 1 + DEPTH sin(2 pi HZ t)
//   wamK=DBC       white AM on source K, dBc/Hz, white over the ADC's band as white PM is
//   adc_noise=DBFS each ADC's own noise (thermal and quantisation, independent per ADC), its power
//                  below a full-scale sine over the ADC's band; "off" for none. Default -77.7
//                  (16 bits, thermal SNR 77.7 dB): -155.4 dBc/Hz of PM and of AM at each ADC
//                  for a carrier at -3 dBFS at the power-on clock
//   srcK=J         ADC K carries source J (default K): jacks sharing a source see one signal with
//                  one noise (a split DUT); every source's noise is seeded of its own. The
//                  front-panel jacks CH 1 to CH 4 are ADCs 1, 3, 0 and 2
//   step=T:K:HZ:DBFS   from T seconds of signal time on, source K has this carrier and level
//                  (repeatable; the phase stays continuous)
//   clock_ppm=P    the true ADC clock is the programmed one times 1 + P 1e-6
//   droop=0        decimators flat (default: CIC, 5 stages, delay 1, R 460 and 46)
//   seed=N         seeds the noise
//   bands=preproduction   the band filters of a preproduction unit (default production: 0-51,
//                  50.5-110, 97.5-149.5, 149.4-205 MHz; a carrier outside its band is 60 dB down)
// VARNEX_SIM_CALVARO may name a scenario file of further settings, read when a unit is plugged:
// "key=value" items as above, one a line or separated by ',', '#' starting a comment; the serial
// text's own settings come after the file's (a later setting of a key wins, steps add up). For
// example, a split DUT 2 Hz high with white PM and a 1 kHz PM tone at CH 3 and CH 4 against two
// references at CH 1 and CH 2 (the dual-reference roles):
//   in0=10000002:-3:1000:0.001:-130
//   src2=0
//   in1=10e6:-3:0:0:-150
//   in3=10e6:-3:0:0:-150
// A unit plugged without a serial text ("VARNEX_SIMULATE=calvaro") is "58660.000001".
// Attenuators (request 234, 10 dB at power-on; a level moves by the setting's difference from
// 10 dB, and the ADC clips at full scale) and band switches (request 235, band 0 at power-on) act
// on the samples and on raw captures; raw captures (commands 129, 130) sample the inputs at the
// current ADC clock. A descriptor with the option word "mod4" (or "m4") has the extended range:
// band 3 passes up to 405 MHz. Signal time starts with the first request the unit answers,
// advances with the samples delivered and captured, and catches up with the bus time (since that
// request) at each stream start and raw capture, so steps fall near their bus time on a paced
// unit. A paced stream fills each transfer when its last packet is made, not when the transfer is
// queued. Its packets are made from the stream's start on whether or not a transfer is queued for
// them: those no transfer takes wait in the unit's FIFO (16 MB), and once a host that left no
// transfer queued let it run full, the next data packet carries the error bit and the status
// packets say the FIFO overflowed, as after overrun=N. A simulator that makes its packets later
// than the unit's clock (a busy machine, a stopped program) leaves them in the FIFO too, and the
// transfers after take them at once, as a real unit's host takes what waited; only what would
// run the FIFO full through the simulator's own lateness, while the host had a transfer queued,
// makes the unit's clock wait for it (the stream is stretched), and at the stream's end the bus's
// note (USB_SIM_CONTROL::take_note) says how much slower than real time the stream ran.
// Request 213 reads the bus time in milliseconds as the uptime.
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
// and new synthesiser output ("CLK D=.. I=.. N=../.. VCO=.. OUT=..", at the nominal 100 MHz
// reference: the true output follows the reference oscillator that the trim code of registers 16
// and 17 pulls, as the plug-in's synthesiser plan expects).
// With value 1 it reads (and empties) the ADC register writes alone, each line led by the bus
// time in microseconds of the command that carried it ("T A adc register value").
inline constexpr uint8_t SIM_JOURNAL_REQUEST = 0x5E;

std::unique_ptr<DEVICE_MODEL> make_calvaro(const std::string& serial, int descriptors);

}  // namespace usbsim
