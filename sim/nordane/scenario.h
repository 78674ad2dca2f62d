// What the simulated 6640A measures and how it misbehaves: read from the file that
// VARNEX_SIM_NORDANE names, one setting a line ("#" starts a comment):
//   clock_error_hz E         the true ADC clock is the nominal one plus E (and 2 Hz per EFC step)
//   decimation R             the decimator's ratio (330)
//   droop on|off             the decimator's passband droop (on)
//   split on|off             Ch 0 split to ADC 0 and 2 (on), else Ch 2 on ADC 2
//   source CH FREQ DBM       a source's frequency (Hz) and level (dBm); CH 0 DUT, 1 reference, 2 third
//   step T CH FREQ DBM       the same from T seconds after the stream started
//   pm_tone CH FREQ RAD      a phase-modulation tone of the given peak phase
//   am_tone CH FREQ DEPTH    an amplitude-modulation tone of the given depth
//   white_pm CH DBC          white phase noise of the source, dBc/Hz
//   white_am CH DBC          white amplitude noise of the source, dBc/Hz
//   adc_pm DBC               white phase noise each ADC adds on its own
//   adc_noise DBFS|off       each ADC's own noise (thermal and quantisation, independent per ADC),
//                            its power below a full-scale sine over the ADC's band (-73.2: 14 bits,
//                            thermal SNR 73.4 dB; -149.1 dBc/Hz of PM and of AM at each ADC for a
//                            carrier at -3 dBFS); "off" for none
//   seed N                   the noise generator's seed
//   power_on_echo B          the token echo before any token came (0x41)
//   echo_delay N             packets between a token and its echo (100)
//   fpga_version MAJ MIN     the instrument design's version in every packet (1, 7)
//   usb_version MAJ MIN      the controller's version in the status request (1, 2)
//   transcript PATH          every bulk OUT packet ("OUT 04 10") and every register the unit
//                            latches ("LATCH EFC 127", "LATCH AT0 14") appended to the file
//   fault NAME [N]           bad_status N (the N-th packet's status), sequence_gap N, late_first
//                            (the first transfer comes after 2.5 s), done_low, stuck_prom, eeprom
//                            (EEPROM requests stall), eeprom_readback (EEPROM byte 100 reads back
//                            with its bit 0 flipped), and the stream faults every simulated
//                            instrument has (sim/usb/stream_faults.h): stall N (no data from packet
//                            N), short N (the N-th transfer half full), unplug N (the connection
//                            drops at packet N), no_echo (the session token is never echoed),
//                            held N and held_ms MS (the simulator is held MS milliseconds while it
//                            makes each transfer from the N-th on, as a busy machine or a stopped
//                            program holds it); a fault without N is on
#pragma once

#include "sim/usb/adc_noise.h"
#include "sim/usb/stream_faults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

struct NORDANE_SOURCE {
    double frequency = 10e6;
    double level_dbm = 0;
    double pm_tone_hz = 0, pm_tone_rad = 0;
    double am_tone_hz = 0, am_tone_depth = 0;
    double white_pm_dbc = -400;
    double white_am_dbc = -400;
};

// The ADCs' own noise: 14-bit converters with a thermal SNR of 73.4 dB, about -73.2 dBFS in all.
inline const double NORDANE_ADC_NOISE_DBFS = adc_noise_dbfs(14, 73.4);

struct NORDANE_STEP {
    double at_s;
    int channel;
    double frequency;
    double level_dbm;
};

struct NORDANE_SCENARIO {
    double clock_error_hz = 0;
    int decimation = 330;
    bool droop = true;
    bool split = true;
    NORDANE_SOURCE sources[3];
    std::vector<NORDANE_STEP> steps;
    double adc_pm_dbc = -400;
    double adc_noise_dbfs = NORDANE_ADC_NOISE_DBFS;
    uint64_t seed = 1;
    std::string transcript;
    uint8_t power_on_echo = 0x41;
    int echo_delay = 100;
    uint8_t fpga_major = 1, fpga_minor = 7;
    uint8_t usb_major = 1, usb_minor = 2;

    int64_t bad_status_at = -1;
    int64_t sequence_gap_at = -1;
    STREAM_FAULTS stream_faults;   // no_echo, stall, short, unplug
    bool late_first = false;
    bool done_low = false;
    bool stuck_prom = false;
    bool eeprom_errors = false;
    bool eeprom_bad_readback = false;
};

// The scenario of a file; a file that cannot be read, or an empty name, gives the defaults. Lines
// that are not understood are ignored.
NORDANE_SCENARIO read_scenario(const std::string& path);

}  // namespace usbsim
