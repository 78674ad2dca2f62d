// A folder of the test program's own in the system's temporary folder, "<name>-<pid>", made empty
// and removed with everything in it when the object ends; a static one lasts until the program
// ends.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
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
    const pid_t owner = ::getpid();
};
