// The simulated bus: the devices plugged into it, their transfers in flight and the bus clock.
// Completions come on the bus's own thread at their due time; a cancel or the device leaving
// completes a transfer at once, on the caller's thread. The clock is real, or virtual
// (VARNEX_SIM_CLOCK=virtual): then a wait that finds nothing due, and no model at work on a
// transfer, moves the clock to the next event.
#pragma once

#include "device_model.h"
#include "platform/usb/usb_simulator.h"

#include <condition_variable>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace usbsim {

struct SIM_DEVICE;
struct MODEL_CALL;

class BUS {
public:
    // A bus on the real clock, or on a virtual one.
    explicit BUS(bool virtual_clock);
    ~BUS();

    // Plugs the devices a VARNEX_SIMULATE text names ("model:serial ...") as make_model makes
    // them, now and for later plugs; the failure text when a name is not understood, and then the
    // bus stays empty.
    std::string start(const std::string& simulate, const USB_CLASS_IDS* classes, int class_count,
                      MODEL_MAKER make_model);

    // Control operations.
    std::string plug(const std::string& model, const std::string& serial, int descriptors);
    bool unplug(const std::string& serial);
    bool arm_fault(const std::string& serial, uint8_t endpoint, int fault, int count);
    int64_t now_us();
    // Takes the line the device at a bus-port path left for the user (DEVICE_MODEL::take_note).
    std::string take_note(const std::string& path);
    bool traffic(const std::string& serial, USB_SIM_TRAFFIC* out);

    // Back-end operations.
    int list(const USB_ID* ids, int id_count, USB_DEVICE_ENTRY* out, int max);
    USB_HANDLE* open(const char* path);
    // Claims interface 0 for the handle: refused while another open, of this process or another,
    // holds it. A claim that fails for its lock file says why in `refusal`.
    int claim(USB_HANDLE* handle, std::string* refusal = nullptr);
    // Ends the handle's transfers and lets its claim go, which puts the interface back to its
    // alternate setting 0 as Linux does.
    void close(USB_HANDLE* handle);
    int get_descriptor(USB_HANDLE* handle, uint8_t type, uint8_t index, uint8_t* buffer, int length);
    int get_alt_setting(USB_HANDLE* handle);
    int set_alt_setting(USB_HANDLE* handle, uint8_t alt_setting);
    int submit(USB_TRANSFER* t);
    void cancel(USB_TRANSFER* t);
    int abort_endpoint(USB_HANDLE* handle, uint8_t endpoint);
    int wait(USB_TRANSFER* t, int64_t timeout_ms);
    int clear_halt(USB_HANDLE* handle, uint8_t endpoint);
    int reset_port(USB_HANDLE* handle);
    int add_hotplug(USB_HOTPLUG_FN fn, void* user);
    void remove_hotplug(int id);

private:
    struct EVENT {
        USB_TRANSFER* transfer;   // null: the device unplugs
        SIM_DEVICE* device;
        bool ask_again = false;   // the transfer's IN data is asked for again, not completed
    };
    using EVENTS = std::multimap<int64_t, EVENT>;
    struct NOTICE {
        bool arrived;
        uint16_t vendor_id, product_id;
        uint64_t number;   // in the order the bus saw them
    };
    struct HOTPLUG {
        USB_HOTPLUG_FN fn;
        void* user;
        uint64_t since;   // the first notice it gets: none from before it was added
    };

    int64_t now_locked() const;
    // Whether the handle holds the claim of its device's interface; a use without it is counted
    // as refused (usbfs refuses it then).
    bool holds_claim(USB_HANDLE* handle);
    // Counts a request to the handle's interface or one of its endpoints; false without the claim.
    bool interface_request(USB_HANDLE* handle);
    // Counts a submitted transfer by its kind; false, counted as refused, when it needs a claim
    // of the interface that its handle lacks.
    bool counted_and_allowed(USB_TRANSFER* t);
    // Makes an alternate setting of the device's interface current, with its endpoints.
    void take_setting(SIM_DEVICE* d, uint8_t alt_setting);
    void run();
    void process_due(std::unique_lock<std::mutex>& lock, int64_t now);
    // Notes a transfer's outcome and the bytes it moved, for its completion.
    void settle(USB_TRANSFER* t, int outcome, uint32_t bytes);
    void schedule(USB_TRANSFER* t, int outcome, uint32_t bytes, int64_t due_us);
    void complete(USB_TRANSFER* t);
    void cancel_locked(USB_TRANSFER* t, int outcome);
    // A model moves data with the bus unlocked, under its device's own lock (sim_device.h), so
    // that waits, cancels, time-outs and removals go on while it makes data. The functions below
    // that are given the bus's lock are called with the device's model lock held, but for
    // ask_again, which takes it.
    //
    // Runs `handler` with the bus unlocked and the transfer in the model's hands: false when the
    // transfer completed meanwhile, and then it is not touched again.
    template <typename HANDLER>
    bool unlocked(std::unique_lock<std::mutex>& lock, USB_TRANSFER* t, HANDLER&& handler);
    void hand_over(USB_TRANSFER* t, MODEL_CALL& call);
    bool take_back(USB_TRANSFER* t, MODEL_CALL& call);
    // An IN transfer whose data the model said it makes later is asked again, on the bus thread.
    void ask_again(std::unique_lock<std::mutex>& lock, USB_TRANSFER* t);
    // Asks the model for an IN transfer's data and takes its reply, having told it first of the
    // IN transfers cancelled since it was last asked; `asked_again`: on the bus thread, the
    // transfer's time having come.
    void ask(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d, USB_TRANSFER* t, bool asked_again = false);
    // Takes the model's reply to an IN transfer: scheduled, waiting, or asked again later; data
    // made when asked again, due by now, completes the transfer at once.
    void take_in_reply(SIM_DEVICE* d, USB_TRANSFER* t, const REPLY& r, bool asked_again);
    void stop_waiting(SIM_DEVICE* d, USB_TRANSFER* t);
    // Asks the model again for each IN transfer it answered later, in the order they came.
    void offer_waiting(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d);
    int run_transfer(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d, USB_TRANSFER* t, uint32_t length);
    int standard_request(SIM_DEVICE* d, USB_TRANSFER* t, uint32_t length);
    const std::vector<uint8_t>* descriptor_bytes(SIM_DEVICE* d, uint8_t type, uint8_t index);
    void unplug_locked(SIM_DEVICE* d);
    // Takes the model's descriptors with the class's IDs written in.
    void take_descriptors(SIM_DEVICE* d, DESCRIPTOR_SET descriptors);
    // The device leaves and comes back at the same port with its new descriptors.
    void reenumerate(SIM_DEVICE* d, DESCRIPTOR_SET descriptors);
    SIM_DEVICE* find(const std::string& serial);
    std::string plug_locked(const std::string& model, const std::string& serial, int descriptors);

    mutable std::mutex mutex_;
    std::condition_variable changed_;   // a transfer completed or the clock moved
    std::condition_variable wake_;      // work for the bus thread
    const bool virtual_clock_;
    int64_t virtual_now_ = 0;
    std::chrono::steady_clock::time_point origin_;
    EVENTS events_;
    std::vector<std::unique_ptr<SIM_DEVICE>> devices_;   // unplugged ones stay, so stale handles hold
    std::vector<USB_CLASS_IDS> classes_;
    MODEL_MAKER make_model_ = nullptr;
    std::vector<std::string> class_names_;
    std::vector<NOTICE> notices_;
    uint64_t notice_count_ = 0;
    int device_numbers_ = 0;
    int models_running_ = 0;   // transfers in a model's hands: the virtual clock and due events wait for them
    bool started_ = false;
    bool stopping_ = false;

    std::mutex hotplug_mutex_;          // held while a hotplug function runs
    std::map<int, HOTPLUG> hotplugs_;
    int next_hotplug_ = 1;

    std::thread thread_;
};

// The module's bus, on the clock VARNEX_SIM_CLOCK names.
BUS& the_bus();

}  // namespace usbsim
