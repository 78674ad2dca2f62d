// A folder of the test program's own in the system's temporary folder: "<name>-XXXXXX", made
// afresh for the object, open to its owner only, and removed with everything in it when the
// object ends; a static one lasts until the program ends.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class TempFolder {
public:
    explicit TempFolder(const std::string& name) : path(made(name)) {}
    ~TempFolder()
    {
        // A forked child that ends through exit() leaves its parent's folder alone.
        std::error_code ignored;
        if (::getpid() == owner)
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path path;

private:
    static std::filesystem::path made(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("cannot make a test folder", pattern,
                                                    std::error_code(errno, std::generic_category()));
        return pattern;
    }

    const pid_t owner = ::getpid();
};
