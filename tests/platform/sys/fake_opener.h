// A stand-in for the desktop's opener, for tests that put its folder first in PATH.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// Writes an executable xdg-open into the folder (made when missing) that runs the shell commands,
// in place of one written there before.
inline void write_fake_opener(const std::filesystem::path& folder, const std::string& commands)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path opener = folder / "xdg-open";
    std::filesystem::remove(opener);
    std::ofstream(opener) << "#!/bin/sh\n" << commands << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms(0755));
}
