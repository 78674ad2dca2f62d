#include "platform/sys/file_ops.h"

#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string system_temp_folder()
{
    const char* dir = std::getenv("TMPDIR");
    return with_trailing_slash(dir != nullptr && dir[0] == '/' ? dir : "/tmp");
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string with_trailing_slash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

int make_folders(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    std::string partial;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('/', pos + 1);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next;
        if (partial == "/" || partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string private_folder_fault(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return "it is a link";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (info.st_uid != ::getuid())
        return "it is owned by another account";
    if ((info.st_mode & 0077) != 0)
        return "it is open to other accounts";
    return {};
}

int make_private_folder(const std::string& path, std::string& refusal)
{
    char text[256];
    // A name that ends in '/' would be looked at through a link.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat info {};
    if ((::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(name.c_str(), &info) != 0) {
        const int error = errno;
        refusal = format_system_error(text, sizeof text, error);
        return error;
    }
    refusal = private_folder_fault(info);
    return refusal.empty() ? 0 : EACCES;
}

int create_new_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

int create_unique_file(const std::string& folder, const char* prefix, const char* suffix, std::string& name)
{
    const std::string suffix_text = suffix != nullptr ? suffix : "";
    std::string pattern = folder + prefix + "XXXXXX" + suffix_text;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemps(buffer.data(), static_cast<int>(suffix_text.size()), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    close(fd);
    name = buffer.data();
    return 0;
}

namespace {

// Writes all of the source file into the open descriptor; 0 or errno. A source that is not a
// regular file is not opened for reading, and refusal then says what it is.
int copy_contents(const char* source, int out, const char** refusal)
{
    const READ_OPENING opening = open_regular_file(source);
    if (refusal != nullptr)
        *refusal = opening.refusal;
    const int in = opening.descriptor;
    if (in < 0)
        return opening.error_number();
    char block[65536];
    int error = 0;
    for (;;) {
        const ssize_t got = read(in, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
        if (error != 0)
            break;
    }
    close(in);
    return error;
}

}  // namespace

int copy_file_safely(const char* source, const char* target, bool fail_if_exists, const char** refusal)
{
    if (fail_if_exists && access(target, F_OK) == 0)
        return EEXIST;
    const std::string folder = folder_of(target);
    std::string temp;
    if (const int error = create_unique_file(folder.empty() ? "./" : folder, ".varnex-copy-", nullptr, temp))
        return error;
    // The copy takes the mode of the file it replaces, else the usual mode of a new document.
    struct stat existing;
    const mode_t mode = stat(target, &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    const int out = open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    int error = out < 0 ? errno : copy_contents(source, out, refusal);
    if (out >= 0) {
        if (error == 0 && fchmod(out, mode) != 0)
            error = errno;
        if (error == 0 && fsync(out) != 0)
            error = errno;
        if (close(out) != 0 && error == 0)
            error = errno;
    }
    if (error == 0) {
        const int renamed = fail_if_exists ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target, RENAME_NOREPLACE)
                                           : rename(temp.c_str(), target);
        if (renamed != 0)
            error = errno;
        if (error == EINVAL && fail_if_exists) {
            // The file system cannot refuse to replace atomically: check, then rename.
            error = access(target, F_OK) == 0 ? EEXIST : (rename(temp.c_str(), target) == 0 ? 0 : errno);
        }
    }
    if (error != 0)
        unlink(temp.c_str());
    return error;
}
