#include "shell/recovery_note.h"

#include "core/safe_file.h"
#include "core/reporting.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"

#include <cerrno>

namespace {

std::string reason_of(int error)
{
    char text[256];
    return format_system_error(text, sizeof text, error);
}

}  // namespace

void RECOVERY_NOTE::add(const std::string& path)
{
    names_ += path.substr(folder_.size()) + '\n';
    int error = path_.empty() ? create_unique_file(folder_, RECOVERY_NOTE_PREFIX, "", path_) : 0;
    if (error == 0 && !save_bytes_safely(path_.c_str(), names_.data(), names_.size()))
        error = errno;
    if (error != 0)
        VX_warning_printf("Couldn't write the note %s that names the plots saved for the next start: %s",
                          path_.empty() ? (folder_ + RECOVERY_NOTE_PREFIX + "...").c_str() : path_.c_str(),
                          reason_of(error).c_str());
}
