#include "calvaro/front/intref_link.h"

#include <array>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

struct LINK_ROW {
    std::string device;
    ACQ_CONTEXT* owner = nullptr;
    // A context whose run ended while dialogs still used it: the last to leave deletes it.
    ACQ_CONTEXT* retired = nullptr;
    void (*destroy)(ACQ_CONTEXT*) = nullptr;
    int users = 0;
};

std::mutex table_lock;
std::array<LINK_ROW, INTREF_LINK_ROWS> table;

// The row a context is known by: as owner while it runs, else while its users remain.
LINK_ROW* row_of(const ACQ_CONTEXT* context)
{
    for (LINK_ROW& row : table)
        if (row.owner == context || (row.users > 0 && row.retired == context))
            return &row;
    return nullptr;
}

LINK_ROW* user_row_of(const ACQ_CONTEXT* context)
{
    for (LINK_ROW& row : table)
        if (row.users > 0 && (row.owner == context || row.retired == context))
            return &row;
    return nullptr;
}

}  // namespace

bool intref_link_publish(const char* device_name, ACQ_CONTEXT* owner)
{
    std::lock_guard guard(table_lock);
    for (LINK_ROW& row : table) {
        if (row.owner != nullptr || row.users > 0)
            continue;
        row.device.assign(device_name ? device_name : "", 0, INTREF_LINK_NAME_SIZE - 1);
        row.owner = owner;
        row.retired = nullptr;
        row.destroy = nullptr;
        return true;
    }
    return false;
}

ACQ_CONTEXT* intref_link_join(const char* device_name)
{
    std::lock_guard guard(table_lock);
    for (LINK_ROW& row : table) {
        if (row.owner != nullptr && strcasecmp(row.device.c_str(), device_name ? device_name : "") == 0) {
            ++row.users;
            return row.owner;
        }
    }
    return nullptr;
}

void intref_link_leave(ACQ_CONTEXT* owner)
{
    ACQ_CONTEXT* doomed = nullptr;
    void (*destroy)(ACQ_CONTEXT*) = nullptr;
    {
        std::lock_guard guard(table_lock);
        LINK_ROW* row = user_row_of(owner);
        if (row == nullptr)
            return;
        if (--row->users == 0 && row->retired != nullptr) {
            doomed = row->retired;
            destroy = row->destroy;
            row->retired = nullptr;
            row->destroy = nullptr;
        }
    }
    if (doomed != nullptr && destroy != nullptr)
        destroy(doomed);
}

bool intref_link_running(const ACQ_CONTEXT* owner)
{
    std::lock_guard guard(table_lock);
    for (const LINK_ROW& row : table)
        if (row.owner == owner)
            return true;
    return false;
}

bool intref_link_withdraw(ACQ_CONTEXT* owner, void (*sleep_ms)(int ms), int checks)
{
    {
        std::lock_guard guard(table_lock);
        LINK_ROW* row = nullptr;
        for (LINK_ROW& r : table)
            if (r.owner == owner)
                row = &r;
        if (row == nullptr)
            return true;
        row->owner = nullptr;
        row->retired = owner;
        if (row->users == 0) {
            row->retired = nullptr;
            return true;
        }
    }
    for (int i = 0; i < checks; ++i) {
        sleep_ms(100);
        std::lock_guard guard(table_lock);
        if (user_row_of(owner) == nullptr)
            return true;
    }
    return false;
}

void intref_link_retire(ACQ_CONTEXT* context, void (*destroy)(ACQ_CONTEXT*))
{
    {
        std::lock_guard guard(table_lock);
        LINK_ROW* row = row_of(context);
        if (row != nullptr && row->users > 0) {
            row->owner = nullptr;
            row->retired = context;
            row->destroy = destroy;
            return;
        }
        if (row != nullptr)
            row->owner = nullptr;
    }
    destroy(context);
}
