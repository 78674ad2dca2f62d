// The engine a run gets: the measurement engine over the host's services, driving the instrument
// through the run's connection, with the options of the request.
#include "core/store_view.h"
#include "core/usb/usb_bus.h"
#include "nordane/front/acq_context.h"
#include "nordane/front/acq_engine.h"
#include "nordane/engine/engine.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/io_context.h"
#include "nordane/engine/vxl_noise_host.h"
#include "platform/ui/top_window.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* CURRENT_SEGMENT_TABLE = "Segment tables/CURRENT_NORDANE_PN.TXT";

// The state machine's view of the connection: DDS A tunes the inputs, DDS B the references.
class RUN_INSTRUMENT : public INSTRUMENT_CONTROL {
public:
    explicit RUN_INSTRUMENT(NORDANE_IO_CONTEXT& io) : io(io) {}
    double input_level_correction(int adc, double hz) override { return io.input_level_correction(adc, hz); }
    bool set_channel_gain(int adc, double& gain_db) override { return io.set_channel_gain(adc, gain_db); }
    void set_dds(double clock, double input_hz, double reference_hz, uint32_t reference_mask, double& achieved_input,
                 double& achieved_reference) override
    {
        io.set_dds(clock, clock, input_hz, reference_hz, static_cast<uint8_t>(reference_mask), &achieved_input,
                   &achieved_reference);
    }
    bool stream_ended() override { return io.stream_ended(); }

private:
    NORDANE_IO_CONTEXT& io;
};

ENGINE_SETTINGS engine_settings(const ACQ_CONTEXT& context)
{
    const NORDANE_SETTINGS& s = *context.settings;
    ENGINE_SETTINGS e;
    e.chain.flags = (s.measure_pm_noise.value ? MEASURE_PM : 0) | (s.measure_am_noise.value ? MEASURE_AM : 0) |
                    (s.measure_frequency_spectrum.value ? MEASURE_SPECTRUM : 0) |
                    (s.measure_stability.value ? MEASURE_STABILITY : 0);
    e.chain.sample_rate = s.sample_rate.value;
    e.chain.overlapped = s.overlapped.value;
    e.chain.overlap_fraction = s.overlap_percent.value * 0.01;
    e.chain.attenuate_spurs = s.attenuate_instrument_spurs.value;
    e.chain.window_code = s.fft_win_index.value ? 4 : 0;
    e.chain.spur_threshold = s.spur_threshold.value;
    e.adc_clock = s.adc_clock.value;
    e.instrument_decimation = s.decimation.value;
    e.fft0 = s.fft_0.value;
    e.fft1 = s.fft_1.value;
    e.stability_ch = s.stability_ch.value;
    e.ref_ch = s.ref_ch.value;
    e.stability_channel_count = s.stability_channel_count.value;
    e.bw_index = s.bw_index.value;
    e.output_decimation = s.output_decimation.value;
    e.cancel_cm_drift = s.cancel_cm_drift.value;
    e.segment_table_path = std::string(nordane_binding.common_data) + CURRENT_SEGMENT_TABLE;
    e.ring_waits = usb_stream_waits_for_reader();
    e.auto_input = s.auto_input.value;
    e.auto_ref = s.auto_ref.value;
    e.specified_input = s.specified_input_frequency.value;
    e.specified_reference = s.specified_reference_frequency.value;
    e.warnings_as_errors = s.warnings_treated_as_errors.value;
    e.input_splitter = s.input_splitter.value;
    e.limits = context.limits;
    return e;
}

// The thread's counters follow the engine's: its errors are added to those the thread counted.
class RUN_ENGINE : public NORDANE_PROCESS {
public:
    RUN_ENGINE(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io)
        : instrument(io), options(context.option_store),
          host(nordane_binding.services, static_cast<VXL_ACQ*>(context.request), nordane_binding.timer, &options,
               [&context](const char* name, const char* text) { context.option_store.put(name, text); },
               &ui::ctrl_tab_held()),
          engine(host, engine_settings(context), &instrument)
    {
    }
    bool ready() const override { return engine.is_ready(); }
    bool start() override { return counted(engine.start()); }
    bool begin_transfer() override { return counted(engine.begin_transfer()); }
    bool process_packet(const uint8_t* counters, const uint8_t* iq) override
    {
        // Read in place: little-endian words at any alignment.
        uint32_t c[ADC_COUNT];
        int32_t v[2 * ADC_COUNT];
        std::memcpy(c, counters, sizeof c);
        std::memcpy(v, iq, sizeof v);
        engine.process_packet(c, v);
        return true;
    }
    bool run_state_machine() override { return counted(engine.end_transfer()); }
    void complete() override { engine.complete(); }

private:
    bool counted(bool result)
    {
        errors += engine.error_count() - engine_errors;
        engine_errors = engine.error_count();
        failures = engine.failure_count();
        elapsed_us = engine.elapsed();
        packet_count = engine.packet_count();
        measurement_start_us = engine.statistics_start();
        return result;
    }

    RUN_INSTRUMENT instrument;
    STORE_VIEW options;
    VXL_NOISE_HOST host;
    NORDANE_ENGINE engine;
    int engine_errors = 0;
};

std::unique_ptr<NORDANE_PROCESS> make_run_engine(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io)
{
    return std::unique_ptr<NORDANE_PROCESS>(new (std::nothrow) RUN_ENGINE(context, io));
}

}  // namespace

NORDANE_ENGINE_MAKER make_nordane_engine = make_run_engine;

bool run_segment_table_usable(const ACQ_CONTEXT& context)
{
    const ENGINE_SETTINGS settings = engine_settings(context);
    if (!(settings.chain.flags & MEASURE_NOISE_KINDS))
        return true;
    SEGMENT_TABLE table;
    std::string error;
    if (load_run_segment_table(settings.segment_table_path, table, error))
        return true;
    nordane_host.failure_printf("%s", error.c_str());
    return false;
}
