#include "nordane/front/acquire_entry.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acq_thread.h"
#include "nordane/host/host_binding.h"

#include <memory>
#include <new>

NORDANE_ACQUIRE_HOST nordane_acquire_host = {nullptr, nullptr, nullptr, nullptr, nullptr, show_acquisition_dialog, nullptr};

void destroy_thread_context(void* context) { delete static_cast<ACQ_CONTEXT*>(context); }

bool nordane_acquire(void* request, UiWindow* parent, const VXL_STORE* preset, uint32_t flags)
{
    const NORDANE_ACQUIRE_HOST& host = nordane_acquire_host;
    if (host.available_slots() < 1) {
        nordane_host.warning_printf("Too many plots -- must close one or more first");
        return false;
    }
    std::unique_ptr<ACQ_CONTEXT> context(new (std::nothrow) ACQ_CONTEXT(flags));
    if (!context || !context->settings)
        return false;
    context->request = request;
    if (!(flags & ACQ_NO_LOAD))
        context->option_store.load_file(host.option_folder, NORDANE_OPTION_FILE, 0);
    if (preset) {
        for (int n = 0; n < preset->count(preset); ++n)
            context->option_store.put(preset->name(preset, n), preset->value(preset, n));
    }
    if (flags & ACQ_NO_DIALOG) {
        if (!context->validate_setup())
            return false;
    } else if (!host.show_dialog || host.show_dialog(parent, *context) == 0) {
        return false;
    }
    if (!(flags & ACQ_NO_SAVE))
        context->option_store.save_file(host.option_folder, NORDANE_OPTION_FILE, false);
    context->apply_request_flags();
    if (!host.init_acquisition(request, NORDANE_DRIVER_NAME, context->run_channel_count(), acquisition_thread_proc,
                               context.get(), destroy_thread_context, context->run_flags()))
        return false;
    // From here the run owns the context: the host's destroy callback deletes it, also after a
    // cancel.
    ACQ_CONTEXT* run_context = context.release();
    if (host.update_acquisition_parameters(request, run_context->option_store)) {
        host.start_acquisition(request);
        return true;
    }
    host.cancel_acquisition(request);
    return false;
}
