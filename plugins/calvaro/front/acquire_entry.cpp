#include "calvaro/front/acquire_entry.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/acq_thread.h"
#include "calvaro/front/connection_self_test.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_dialog_link.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/device/io_context.h"
#include "core/message_boxes.h"
#include "core/store_view.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr uint32_t NO_DIALOG = 0x1;
constexpr uint32_t PRESET_GIVEN = 0x4;
constexpr uint32_t NO_OPTION_SAVE = 0x8;
constexpr uint32_t CROSS_RUN = 0x1000;
constexpr uint32_t PLOT_PER_CHANNEL = 0x2000;
constexpr uint32_t BY_SCRIPT = 0x10000000;
constexpr uint32_t DEV_MODE = 0x20000000;
constexpr uint32_t SELF_TEST_COULD_NOT_RUN = 0x80000000;
constexpr uint32_t BIST_SERIAL_GIVEN = 0x1;
constexpr uint32_t BIST_CONTEXT_GIVEN = 0x2;
constexpr unsigned OVERRUN_BOX_STYLE = 0x252000;   // task-modal, foreground, topmost

std::string option_folder;


// The configuration dialog on the link of the run that holds the device, joined while it is open.
void open_module_of_run(const char* device_id, VXL_WINDOW parent)
{
    ACQ_CONTEXT* run = intref_link_join(device_id);
    if (!run) {
        message_box_printf("Error",
                           "Internal reference module not available for connection during measurement startup, "
                           "or when the measurement is running in a different Varnex instance.  Please retry the "
                           "operation.");
        return;
    }
    {
        const std::unique_ptr<INTREF_DIALOG_LINK> link = intref_borrowed_dialog_link(*run);
        run_intref_config_dialog(*run, *link, reinterpret_cast<UiWindow*>(parent));
    }
    intref_link_leave(run);
}

}  // namespace

CALVARO_DIALOG calvaro_acquisition_dialog = show_acquisition_dialog;

void set_option_folder(const char* folder)
{
    option_folder = folder ? folder : "";
}

uint32_t calvaro_self_test(void* target, uint32_t flags)
{
    std::unique_ptr<QRUSB2_IO_CONTEXT> own;
    QRUSB2_IO_CONTEXT* instrument = nullptr;
    if (flags & BIST_CONTEXT_GIVEN) {
        instrument = static_cast<QRUSB2_IO_CONTEXT*>(target);
    } else {
        own.reset(new (std::nothrow) QRUSB2_IO_CONTEXT(
            (flags & BIST_SERIAL_GIVEN) ? static_cast<const char*>(target) : nullptr, 32, 0x100000));
        instrument = own.get();
    }
    if (!instrument)
        return SELF_TEST_COULD_NOT_RUN;
    ++instrument->quiet;
    uint32_t mask;
    if (instrument->status != CV_CLOSED) {
        mask = connection_self_test(*instrument, nullptr, nullptr, nullptr, 115e6);
    } else if (instrument->connect_with_reload()) {
        mask = connection_self_test(*instrument, nullptr, nullptr, nullptr, 115e6);
        instrument->disconnect();
    } else {
        mask = SELF_TEST_COULD_NOT_RUN;
    }
    --instrument->quiet;
    return mask;
}

bool calvaro_acquire(VXL_ACQ* request, VXL_WINDOW parent, const VXL_STORE* preset, unsigned flags)
{
    prepare_acq_option_texts((flags & DEV_MODE) != 0);
    if (calvaro_host.available_slots() < 1) {
        calvaro_host.warning_printf("Too many plots -- must close one or more first");
        return false;
    }
    std::unique_ptr<ACQ_CONTEXT> context(new (std::nothrow) ACQ_CONTEXT(flags));
    if (!context || !context->settings)
        return false;
    context->request = request;
    if (!(flags & PRESET_GIVEN)) {
        calvaro_host.debug_printf("   Reading %s%s\n", option_folder.c_str(), CALVARO_OPTION_FILE);
        context->option_store.load_file(option_folder.c_str(), CALVARO_OPTION_FILE, 2);
    }
    if (preset) {
        for (int n = 0; n < preset->count(preset); ++n)
            context->option_store.put(preset->name(preset, n), preset->value(preset, n));
    }
    if (flags & NO_DIALOG) {
        if (!context->validate_setup(false))
            return false;
    } else {
        const int answer = calvaro_acquisition_dialog(*context, parent);
        if (answer == 0)
            return false;
        if (answer == ACQ_DIALOG_MODULE_OF_RUN) {
            open_module_of_run(context->settings->device_id.value, parent);
            return false;
        }
    }
    if (!(flags & NO_OPTION_SAVE)) {
        calvaro_host.debug_printf("   Writing %s%s\n", option_folder.c_str(), CALVARO_OPTION_FILE);
        context->option_store.save_file(option_folder.c_str(), CALVARO_OPTION_FILE, false);
    }
    if (context->cross_adev_enabled()) {
        calvaro_host.debug_printf("   Cross xDEV enabled\n");
        flags |= CROSS_RUN;
        if (context->settings->secondary_stability_plots.value)
            flags |= PLOT_PER_CHANNEL;
    } else {
        calvaro_host.debug_printf("   Cross xDEV not enabled\n");
    }
    const int channels = std::max(1, static_cast<int>(context->settings->stability_channel_count.value));
    if (!calvaro_host.init_acquisition(request, CALVARO_DRIVER_NAME, channels, calvaro_acquisition_thread,
                                       context.get(), calvaro_destroy_context, static_cast<int>(flags)))
        return false;
    // From here the run owns the context: the host hands it back through the destroy callback.
    ACQ_CONTEXT* run_context = context.release();
    const STORE_VIEW options(run_context->option_store);
    if (!calvaro_host.update_acquisition_parameters(request, &options)) {
        calvaro_host.cancel_acquisition(request);
        return false;
    }
    calvaro_host.start_acquisition(request);
    return true;
}

void calvaro_destroy_context(void* user)
{
    std::unique_ptr<ACQ_CONTEXT> context(static_cast<ACQ_CONTEXT*>(user));
    if (!context)
        return;
    if (context->calibration_interrupted)
        message_box_printf("Error", "Calibration cycle interrupted prior to completion.  Please recalibrate the "
                                    "internal atomic standard");
    const OVERRUN_RECORD& o = context->overrun;
    if (o.happened && !(context->flags & BY_SCRIPT)) {
        const unsigned previous = set_message_box_style(OVERRUN_BOX_STYLE);
        message_box_printf(
            "Acquisition error",
            "USB data overrun in packet %d/%d of type 0x%.02X, status 0x%.02X\n%s\nSuggestions for more reliable "
            "acquisition:\n\n\t- Disable measurement types that may not be required,\n\t  such as AM noise\n\n\t"
            "- Turn off overlapped acquisition in the 'Additional\n\t  options' dialog\n\n\t- Choose High "
            "performance as the System Power Plan\n\t  in the 'Additional options' dialog%s\n\n\t- Select a lower "
            "data rate for stability measurements, \n\t  particularly in longer measurements or when RAM is "
            "limited\n\n\t- Close unnecessary applications on the host PC\n\n\t- Use a PC with at least four CPU "
            "cores if possible\n\n\t- Try a different USB port and/or cable\n\nIf you continue to receive this "
            "message, please contact\ntechnical support for additional assistance.",
            o.packet_index, o.packet_count, o.packet_start[0], o.packet_start[5], o.status_text,
            power_profiles_answer() ? ""
                                    : "\n\t  (the plan needs power-profiles-daemon,\n\t  which is not running)");
        set_message_box_style(previous);
    }
    // A configuration dialog still open on the run's link keeps the context until it closes.
    intref_link_retire(context.release(), [](ACQ_CONTEXT* c) { delete c; });
}

bool save_acquisition_script(ACQ_CONTEXT& context, VXL_WINDOW owner)
{
    if (!calvaro_host.save_acquisition_parameters)
        return false;
    const STORE_VIEW options(context.option_store);
    return calvaro_host.save_acquisition_parameters(owner, CALVARO_DRIVER_NAME, &options);
}
