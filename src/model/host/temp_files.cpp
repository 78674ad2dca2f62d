#include "model/host/temp_files.h"

#include "core/app_lock.h"
#include "core/reporting.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Never destroyed: files still listed when the process ends (an exit with Shift held) are kept.
std::vector<std::unique_ptr<VXTEMPFN>>& temp_file_list()
{
    static auto* list = [] {
        auto* initial = new std::vector<std::unique_ptr<VXTEMPFN>>;
        initial->reserve(16);
        return initial;
    }();
    return *list;
}

}  // namespace

VXTEMPFN* VX_tempfile_name(const char* suffix)
{
    std::lock_guard lock(app_lock);
    try {
        auto& list = temp_file_list();
        list.push_back(std::make_unique<VXTEMPFN>(suffix != nullptr && suffix[0] != '\0' ? suffix : nullptr));
        return list.back().get();
    } catch (const std::bad_alloc&) {
        VX_failure_printf("Out of memory");
        return nullptr;
    }
}

void delete_temp_files()
{
    std::lock_guard lock(app_lock);
    temp_file_list().clear();
}

int temp_file_count()
{
    std::lock_guard lock(app_lock);
    return static_cast<int>(temp_file_list().size());
}
