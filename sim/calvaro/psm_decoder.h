// The FPGA's programmable state machine as the instrument runs a downloaded program: byte
// instructions drive the serial lines of each bus; framed words become port writes; the port
// lines, bit-banged, clock 24-bit words into the ADC on that port.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace usbsim {

class PSM_DECODER {
public:
    // Receives each ADC register write: ADC 0..3, register, value.
    using ADC_WRITE = std::function<void(int adc, int reg, int value)>;
    explicit PSM_DECODER(ADC_WRITE on_write) : on_write_(std::move(on_write)) {}

    void run(const uint8_t* program, uint32_t length);

    // The last value written to the port of an ADC, and its direction bytes.
    std::array<uint8_t, 4> port{0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint16_t, 4> direction{};

private:
    struct BUS_STATE {
        bool framing = false;
        bool data = false;
        uint64_t word = 0;
        int bits = 0;
    };
    struct ADC_STATE {
        uint32_t word = 0;
        int bits = 0;
    };

    void instruction(uint8_t byte);
    void port_write(int bus, int reg, uint8_t value);

    ADC_WRITE on_write_;
    std::array<BUS_STATE, 4> buses_{};
    std::array<ADC_STATE, 4> adcs_{};
};

}  // namespace usbsim
