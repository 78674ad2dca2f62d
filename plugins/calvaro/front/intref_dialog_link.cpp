#include "calvaro/front/intref_dialog_link.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/intref/intref_port.h"
#include "core/message_boxes.h"

namespace {

class MODULE_DIALOG_LINK : public INTREF_DIALOG_LINK {
public:
    MODULE_DIALOG_LINK(ACQ_CONTEXT& context, bool own) : context_(context), module_(*context.intref), own_(own)
    {
        module_.set_line_tap([this](const std::string& line) { status_.take_line(line); });
    }
    ~MODULE_DIALOG_LINK() override
    {
        module_.set_lost_notice(nullptr);
        module_.set_line_tap(nullptr);
        if (own_)
            module_.disconnect();
    }

    bool set_baud(int baud) override { return module_.set_baud(baud); }
    bool identify() override { return module_.identify(); }
    std::string firmware_version() override { return module_.status().firmware; }
    std::string option_text() override { return module_.status().options; }
    bool has_atomic_standard() override { return module_.status().atomic; }
    void send(const std::string& line) override { module_.write_bytes(line.data(), line.size()); }
    void command_until(const std::string& command, const std::string& match, bool stop_when_silent, int timeout_ms,
                       int max_lines) override
    {
        module_.command_until(command, match.empty() ? nullptr : match.c_str(), stop_when_silent, timeout_ms,
                              max_lines);
    }
    bool poll() override { return own_ ? module_.dialog_poll() : !module_.communication_lost(); }
    bool usable() override
    {
        if (own_)
            return module_.has_own_link();
        return intref_link_running(&context_) && module_.has_link() && !module_.communication_lost();
    }
    bool borrowed() override { return !own_; }
    void pause_ms(int ms) override { intref_clock.sleep_ms(ms); }
    INTREF_SHARED_STATUS& status() override { return status_; }
    void report_losses_over(UiWindow* window) override
    {
        if (!window) {
            module_.set_lost_notice(nullptr);
            return;
        }
        module_.set_lost_notice([window](const char* text) { owned_message_box_printf(window, "Error", "%s", text); });
    }

private:
    ACQ_CONTEXT& context_;
    INTREF_MODULE& module_;
    const bool own_;
    INTREF_SHARED_STATUS status_;
};

}  // namespace

std::unique_ptr<INTREF_DIALOG_LINK> intref_connect_dialog_link(ACQ_CONTEXT& context, const std::string& device_id,
                                                               const std::string& port)
{
    INTREF_MODULE& module = *context.intref;
    module.disconnect();
    module.lend(nullptr);
    module.clear_communication_lost();
    if (!module.connect(device_id.c_str(), port.c_str()))
        return nullptr;
    return std::make_unique<MODULE_DIALOG_LINK>(context, true);
}

std::unique_ptr<INTREF_DIALOG_LINK> intref_borrowed_dialog_link(ACQ_CONTEXT& run)
{
    return std::make_unique<MODULE_DIALOG_LINK>(run, false);
}
