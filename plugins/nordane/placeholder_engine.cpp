// The engine a run gets until the signal path exists: it accepts every packet and keeps the
// counts and the elapsed time at the sample rate.
#include "nordane/acq_context.h"
#include "nordane/acq_engine.h"

#include <new>

namespace {

class PACKET_COUNTER : public NORDANE_PROCESS {
public:
    explicit PACKET_COUNTER(double sample_rate) : rate(sample_rate > 0 ? sample_rate : 1) {}
    bool ready() const override { return true; }
    bool start() override { return true; }
    bool begin_transfer() override
    {
        elapsed_us = static_cast<int64_t>(static_cast<double>(packet_count) * 1e6 / rate);
        return true;
    }
    bool process_packet(const uint8_t*, const uint8_t*) override
    {
        ++packet_count;
        return true;
    }
    bool run_state_machine() override { return true; }

private:
    double rate;
};

std::unique_ptr<NORDANE_PROCESS> make_packet_counter(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT&)
{
    return std::unique_ptr<NORDANE_PROCESS>(new (std::nothrow) PACKET_COUNTER(context.settings->sample_rate.value));
}

}  // namespace

NORDANE_ENGINE_MAKER make_nordane_engine = make_packet_counter;
