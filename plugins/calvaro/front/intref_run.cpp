// The run's side of the internal reference module: set-up on the acquisition thread, lending the
// link to dialogs, the ring consumed per status packet, the periodic INFO polls, the auxiliary
// temperature traces and the end of the run.
#include "calvaro/front/intref_link.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/device/io_context.h"
#include "calvaro/device/stream_checker.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

void set_text(OPTION_TEXT& option, const std::string& text)
{
    std::snprintf(option.value, sizeof option.value, "%s", text.c_str());
}

std::string trimmed(const char* text)
{
    std::string s(text);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// One line of the module: at most 255 characters, until "\n", within 1001 ms, ending 100 ms
// after the last bytes.
std::string query_line(INTREF_PORT& port, const char* command)
{
    port.write(command, std::strlen(command));
    char line[256];
    port.readln(line, sizeof line, true, 1001, 100, '\n');
    return trimmed(line);
}

struct AUX_TRACE {
    const char* name;
    double centre, scale;
};
constexpr AUX_TRACE IR_ADC1{"IR ADC1", 57.0, 1.0}, IR_ADC2{"IR ADC2", 59.0, 1.0}, IR_VR{"IR VR", 56.0, 1.0},
    KTQ_PCB{"kTQ PCB", 63.0, 1.0}, KTQ_RB{"kTQ Rb", 76.0, 1.0}, KTQ_VCSEL{"kTQ VCSEL", 80.0, 1.0},
    POCXO{"POCXO", 80.0, 1.0}, FPGA{"FPGA", 80.0, 0.2};

void alloc(ACQ_CONTEXT& context, const AUX_TRACE& t)
{
    if (calvaro_host.alloc_lin_aux_channel)
        calvaro_host.alloc_lin_aux_channel(context.request, t.name, "%.1lf", "C", 0, t.centre, 1.0, t.scale);
}

void feed(ACQ_CONTEXT& context, const AUX_TRACE& t, double seconds, double value)
{
    if (calvaro_host.process_lin_aux_channel_float)
        calvaro_host.process_lin_aux_channel_float(context.request, t.name, seconds, value);
}

void feed_text(ACQ_CONTEXT& context, const AUX_TRACE& t, double seconds, const std::string& text)
{
    if (calvaro_host.process_lin_aux_channel_string)
        calvaro_host.process_lin_aux_channel_string(context.request, t.name, seconds, text.c_str());
}

}  // namespace

bool intref_run_setup(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link)
{
    INTREF_MODULE& module = *context.intref;
    ACQ_SETTINGS& s = *context.settings;
    module.copy_run_settings();
    std::lock_guard guard(module.intref_lock);
    module.lend(&link);
    INTREF_PORT& port = *module.run_port();
    port.select(s.ir_port.value);
    port.set_baud(115200);
    module.store_identity(nullptr);
    INTREF_IDENTITY id;
    if (!port.identify(CV_DEBUG, "2X10", id))
        return false;
    set_text(s.reference_id, id.model + " " + id.serial);
    const bool atomic = module.store_identity(&id);
    if (atomic) {
        module.write_bytes("STD:PASS MONITOR1\r", 18);
        intref_clock.sleep_ms(500);
    }
    set_text(s.ir_ch1, query_line(port, "CH1:INFO ONCE\r"));
    set_text(s.ir_ch2, query_line(port, "CH2:INFO EXT\r"));
    return true;
}

const char* intref_run_options(const ACQ_CONTEXT& context)
{
    thread_local std::string text;
    text = context.intref->status().options;
    return text.c_str();
}

const char* intref_run_firmware(const ACQ_CONTEXT& context)
{
    thread_local std::string text;
    text = context.intref->status().firmware;
    return text.c_str();
}

bool intref_run_extended(const ACQ_CONTEXT& context, bool option_board)
{
    return option_board && (context.intref->aux_logs & (AUX_IR_ANY | AUX_KTQ_ANY)) != 0;
}

void intref_run_publish(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link)
{
    context.intref->lend(&link);
    intref_link_publish(context.settings->device_id.value, &context);
}

void intref_run_receive(ACQ_CONTEXT& context, bool extended)
{
    context.intref->receive(extended);
}

void intref_run_poll(ACQ_CONTEXT& context, bool extended)
{
    context.intref->info_poll(true, extended);
}

void intref_run_alloc_aux(ACQ_CONTEXT& context, bool option_board)
{
    context.intref->copy_run_settings();
    const unsigned logs = context.intref->aux_logs;
    if (option_board && (logs & (AUX_IR_ANY | AUX_KTQ_ANY)) != 0) {
        const std::pair<unsigned, const AUX_TRACE*> traces[] = {{AUX_IR1, &IR_ADC1},     {AUX_IR2, &IR_ADC2},
                                                                {AUX_IRVR, &IR_VR},      {AUX_KTQ_PCB, &KTQ_PCB},
                                                                {AUX_KTQ_RB, &KTQ_RB},   {AUX_KTQ_VCSEL, &KTQ_VCSEL}};
        for (const auto& [bit, trace] : traces)
            if (logs & bit)
                alloc(context, *trace);
    }
    if (logs & AUX_POCXO)
        alloc(context, POCXO);
    if (logs & AUX_FPGA)
        alloc(context, FPGA);
}

void intref_run_aux(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link, bool option_board, double seconds)
{
    INTREF_MODULE& module = *context.intref;
    const unsigned logs = module.aux_logs;
    if (option_board) {
        const std::vector<std::string> ch2 = module.status().ch2;
        if (logs & AUX_KTQ_ANY) {
            module.write_bytes("STD:PASS MONITOR1\r", 18);
            const std::string monitor = ch2.size() > 13 ? ch2[13] : std::string();
            const auto rb = intref_monitor_word(monitor, 1), vcsel = intref_monitor_word(monitor, 2),
                       pcb = intref_monitor_word(monitor, 14);
            if (rb && vcsel && pcb) {
                const std::pair<unsigned, std::optional<double>> values[] = {
                    {AUX_KTQ_RB, intref_rb_celsius(*rb, 10'000)},
                    {AUX_KTQ_VCSEL, intref_rb_celsius(*vcsel, 20'000)},
                    {AUX_KTQ_PCB, intref_pcb_celsius(*pcb)}};
                const AUX_TRACE* traces[] = {&KTQ_RB, &KTQ_VCSEL, &KTQ_PCB};
                for (size_t i = 0; i < 3; ++i)
                    if ((logs & values[i].first) && values[i].second)
                        feed(context, *traces[i], seconds, *values[i].second);
            }
        }
        const std::pair<unsigned, const AUX_TRACE*> texts[] = {{AUX_IR1, &IR_ADC1}, {AUX_IR2, &IR_ADC2}, {AUX_IRVR, &IR_VR}};
        for (size_t i = 0; i < 3; ++i)
            if (logs & texts[i].first)
                feed_text(context, *texts[i].second, seconds, ch2.size() > 10 + i ? ch2[10 + i] : std::string());
    }
    double celsius = 0;
    if ((logs & AUX_POCXO) && link.POCXO_read_temperature(celsius))
        feed(context, POCXO, seconds, celsius);
    if (logs & AUX_FPGA)
        feed(context, FPGA, seconds, cv_u16(link.status_packet + 24) * 503.975 / 65536 - 273.15 - 7);
}

void intref_run_end(ACQ_CONTEXT& context)
{
    intref_link_withdraw(&context, intref_clock.sleep_ms);
    context.intref->lend(nullptr);
}
