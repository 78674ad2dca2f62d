#include "core/temp_files.h"

#include "core/text_helpers.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

TEMPFN::TEMPFN(const char* suffix, bool keep_files) : keep(keep_files)
{
    const std::string folder = system_temp_folder();
    if (folder.size() >= FOLDER_SIZE) {
        report(LEVEL_FAILURE, "TEMPFN: GetTempPath() failed, code 0x%X", static_cast<unsigned>(ENAMETOOLONG));
        valid = false;
        return;
    }
    std::memcpy(temp_folder, folder.c_str(), folder.size() + 1);

    char used_suffix[MAX_SUFFIX + 1] = {};
    if (suffix != nullptr)
        std::strncpy(used_suffix, suffix, MAX_SUFFIX);
    std::string name;
    int error = create_unique_file(folder, "TF", used_suffix, name);
    if (error == 0 && name.size() >= NAME_SIZE) {
        unlink(name.c_str());
        error = ENAMETOOLONG;
    }
    if (error != 0) {
        report(LEVEL_FAILURE, "TEMPFN: GetTempFileName() failed, code 0x%X", static_cast<unsigned>(error));
        temp_folder[0] = '\0';
        valid = false;
        return;
    }
    std::memcpy(working_name, name.c_str(), name.size() + 1);
    report(LEVEL_DEBUG, "TEMPFN: name: %s", working_name);
}

TEMPFN::~TEMPFN()
{
    delete_files();
}

void TEMPFN::delete_files()
{
    if (!keep && working_name[0] != '\0') {
        report(LEVEL_DEBUG, "TEMPFN: Deleting %s", working_name);
        if (unlink(working_name) != 0 && errno != ENOENT) {
            char text[256];
            report(LEVEL_WARNING, "TEMPFN: cannot delete %s: %s", working_name,
                   format_system_error(text, sizeof text, errno));
        }
    }
    working_name[0] = '\0';
    temp_folder[0] = '\0';
}

void TEMPFN::sink(int, const char* text)
{
    std::printf("%s\n", text);
}

void TEMPFN::report(int level, const char* fmt, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (text[0] != '\0')
        trim_trailing_space(text + 1);
    sink(level, text);
}

TEMPFILE::TEMPFILE(const char* suffix, bool keep_files) : TEMPFN(suffix, keep_files)
{
    if (!valid)
        return;
    const int fd = open(working_name, O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (file == nullptr) {
        char text[256];
        report(LEVEL_FAILURE, "TEMPFILE: cannot open %s: %s", working_name, format_system_error(text, sizeof text, errno));
        if (fd >= 0)
            ::close(fd);
        valid = false;
    }
}

TEMPFILE::~TEMPFILE()
{
    close();
    delete_files();
}

void TEMPFILE::close()
{
    if (file != nullptr && std::fclose(file) != 0) {
        char text[256];
        report(LEVEL_WARNING, "TEMPFILE: closing %s failed: %s", working_name, format_system_error(text, sizeof text, errno));
    }
    file = nullptr;
}

bool TEMPFILE::copy_to(const char* target, bool fail_if_exists)
{
    char text[256];
    if (!valid)
        return false;
    if (file != nullptr && std::fflush(file) != 0) {
        report(LEVEL_FAILURE, "TEMPFILE: writing %s failed: %s", working_name, format_system_error(text, sizeof text, errno));
        return false;
    }
    const int error = copy_file_safely(working_name, target, fail_if_exists);
    if (error != 0) {
        report(LEVEL_FAILURE, "TEMPFILE: copy to %s failed: %s", target, format_system_error(text, sizeof text, error));
        return false;
    }
    return true;
}

VXTEMPFN::~VXTEMPFN()
{
    // Deleted here, while this object's sink still receives the messages.
    delete_files();
}

void VXTEMPFN::sink(int level, const char* text)
{
    switch (level) {
    case LEVEL_STATUS:
        VX_status_printf("%s", text);
        break;
    case LEVEL_WARNING:
        VX_warning_printf("%s", text);
        break;
    case LEVEL_FAILURE:
        VX_failure_printf("%s", text);
        break;
    default:
        VX_debug_printf("%s\n", text);
        break;
    }
}
