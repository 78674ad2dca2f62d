#include "script/device_locks.h"

#include "core/app_lock.h"
#include "core/reporting.h"
#include "core/usb/cy_device.h"
#include "platform/sys/device_claim.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// The interface class of the Calvaro instruments in the USB device table.
constexpr const char* INSTRUMENT_GUID = "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F}";
constexpr size_t DEVICE_ID_MAX = 63;
constexpr int DATA_IN_ENDPOINT = 2;
constexpr int COMMAND_OUT_ENDPOINT = 3;
constexpr uint8_t ALARM_COMMAND = 2;
constexpr uint8_t BULK = 2;

struct UUT_LOCK {
    std::string id;
    std::string semaphore_name;
    std::unique_ptr<INSTANCE_LOCK> semaphore;   // null when not held
    bool locked = false;                        // this process took the unit once
    int contention = 0;                         // attempts that found it held elsewhere

    // Takes the unit's lock; `refusal` says why no lock could be made at all.
    bool try_lock(std::string& refusal)
    {
        if (locked)
            return false;
        CLAIM_RESULT result = CLAIM_RESULT::FAILED;
        std::unique_ptr<INSTANCE_LOCK> claim = claim_device(semaphore_name, result, &refusal);
        if (result == CLAIM_RESULT::FAILED || result == CLAIM_RESULT::UNSAFE) {
            VX_debug_printf("hDevSem lock failed\n");
            return false;
        }
        if (result == CLAIM_RESULT::HELD_ELSEWHERE) {
            ++contention;
            return false;
        }
        semaphore = std::move(claim);
        contention = 0;
        locked = true;
        return true;
    }
};

// The process's entries in the order they were made.
std::vector<std::unique_ptr<UUT_LOCK>> uut_locks;

UUT_LOCK* find_lock(const std::string& id)
{
    for (auto& entry : uut_locks) {
        if (strcasecmp(entry->id.c_str(), id.c_str()) == 0)
            return entry.get();
    }
    return nullptr;
}

UUT_LOCK* alloc_uut_lock(const std::string& id)
{
    auto entry = std::make_unique<UUT_LOCK>();
    entry->id = id;
    entry->semaphore_name = id + " sequential test lock";
    VX_debug_printf("   UUT allocated: %s\n", entry->semaphore_name.c_str());
    uut_locks.push_back(std::move(entry));
    return uut_locks.back().get();
}

bool is_bulk(const CCyUSBEndPoint* endpoint, bool in)
{
    return endpoint != nullptr && (endpoint->attributes & 3) == BULK && endpoint->is_in == in;
}

// The serial-number descriptor up to the first blank or ':'.
std::string device_id(const CCyDevice& device)
{
    std::string id;
    for (const char16_t* c = device.serial_number; *c != 0 && *c != u' ' && *c != u':' && id.size() < DEVICE_ID_MAX; ++c)
        id += static_cast<char>(*c & 0x7F);
    return id;
}

// Calls visit for each usable listed instrument (open, with its data endpoint) with its ID and
// its number "%d/%d" (from 1) until visit returns true. The instruments are opened without a
// claim of their interfaces: their descriptors name them, and a run elsewhere goes on undisturbed.
using INSTRUMENT_VISIT = std::function<bool(CCyDevice&, const std::string&, int, int)>;
void for_each_instrument(const char* caller, const INSTRUMENT_VISIT& visit)
{
    CCyDevice device(nullptr, INSTRUMENT_GUID, false);
    const int count = device.device_count();
    VX_debug_printf("\n");
    VX_debug_printf("%s: %d device(s) found\n", caller, count);
    for (int i = 0; i < count; ++i) {
        if (!device.open_unclaimed(static_cast<uint8_t>(i)) || !is_bulk(device.endpoint(DATA_IN_ENDPOINT), true)) {
            VX_debug_printf("   %d/%d: Endpoint error\n", i + 1, count);
            continue;
        }
        if (visit(device, device_id(device), i + 1, count))
            break;
    }
    device.close();
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string lock_next_device()
{
    std::string locked, refusal;
    {
        std::lock_guard hold(app_lock);
        for_each_instrument("CVLockDevice", [&](CCyDevice&, const std::string& id, int n, int count) {
            UUT_LOCK* entry = find_lock(id);
            if (entry == nullptr)
                entry = alloc_uut_lock(id);
            if (entry->locked) {
                VX_debug_printf("   %d/%d: %s previously checked\n", n, count, id.c_str());
            } else if (entry->try_lock(refusal)) {
                VX_debug_printf("   %d/%d: %s locked\n", n, count, id.c_str());
                locked = id;
            } else if (!refusal.empty()) {
                return true;   // no unit can be locked
            } else {
                VX_debug_printf("   %d/%d: %s locked externally, try again later\n", n, count, id.c_str());
            }
            return !locked.empty();
        });
    }
    // Said once the application's lock is let go: a warning may wait on the user.
    if (!refusal.empty())
        VX_warning_printf("%s", refusal.c_str());
    return locked;
}

void release_device_lock(const std::string& id)
{
    std::lock_guard hold(app_lock);
    if (UUT_LOCK* entry = find_lock(id))
        entry->semaphore.reset();
}

void clear_device_locks(const std::string* id)
{
    std::lock_guard hold(app_lock);
    if (id == nullptr) {
        uut_locks.clear();
        return;
    }
    std::erase_if(uut_locks, [&](const auto& entry) { return strcasecmp(entry->id.c_str(), id->c_str()) == 0; });
}

int contended_device_locks()
{
    std::lock_guard hold(app_lock);
    int contended = 0;
    for_each_instrument("CVContendedLocks", [&](CCyDevice&, const std::string& id, int, int) {
        const UUT_LOCK* entry = find_lock(id);
        if (entry != nullptr && entry->contention > 0)
            ++contended;
        return false;
    });
    return contended;
}

void set_device_alarm(const std::string& id, bool on)
{
    std::lock_guard hold(app_lock);
    for_each_instrument("CVAlarm", [&](CCyDevice& device, const std::string& unit, int n, int count) {
        if (!id.empty() && strcasecmp(id.c_str(), unit.c_str()) != 0)
            return false;
        // A run holds its unit under the unit's claim, and a program of another account its
        // interface; the alarm is set on a free unit only. Its interface is asked once, never
        // again while busy: the application's lock is held here, and nothing waits under it.
        CLAIM_RESULT result = CLAIM_RESULT::FAILED;
        const std::unique_ptr<INSTANCE_LOCK> claim = claim_device(upper(unit), result);
        const bool claimed = result == CLAIM_RESULT::HELD && device.claim_interface() == USB_CLAIMED;
        CCyUSBEndPoint* out = claimed ? device.endpoint(COMMAND_OUT_ENDPOINT) : nullptr;
        if (!is_bulk(out, false)) {
            VX_debug_printf("   %d/%d: %s in use, alarm not set\n", n, count, unit.c_str());
            return false;
        }
        uint8_t command[2] = {ALARM_COMMAND, static_cast<uint8_t>(on ? 1 : 0)};
        int32_t length = sizeof command;
        if (!out->transfer(command, length) || length != static_cast<int32_t>(sizeof command))
            VX_debug_printf("   %d/%d: %s alarm write failed\n", n, count, unit.c_str());
        return false;
    });
}
