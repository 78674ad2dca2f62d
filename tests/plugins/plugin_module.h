// A built plug-in module as the tests see it: the symbols it exports, and the module opened on
// its own with its start-up and shut-down entries.
#pragma once

#include "vxl/vxl.h"

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

// The symbols the module at `path` defines for the dynamic linker; none when nm cannot read it.
inline std::set<std::string> exported_symbols(const char* path)
{
    std::set<std::string> exports;
    FILE* pipe = popen(("nm -D --defined-only " + std::string(path)).c_str(), "r");
    if (!pipe)
        return exports;
    char text[512];
    while (std::fgets(text, sizeof text, pipe)) {
        std::string symbol = text;
        symbol = symbol.substr(symbol.rfind(' ') + 1);
        symbol.pop_back();
        exports.insert(symbol);
    }
    pclose(pipe);
    return exports;
}

// The module opened for the life of the object; module is null when it cannot be opened
// (dlerror() says why), and an entry is null when the module lacks it.
class OPENED_PLUGIN {
public:
    explicit OPENED_PLUGIN(const char* path) : module(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (module) {
            startup = reinterpret_cast<VXL_STARTUP_ENTRY>(dlsym(module, "VXL_startup"));
            shutdown = reinterpret_cast<VXL_SHUTDOWN_ENTRY>(dlsym(module, "VXL_shutdown"));
        }
    }
    ~OPENED_PLUGIN()
    {
        if (module)
            dlclose(module);
    }
    OPENED_PLUGIN(const OPENED_PLUGIN&) = delete;
    OPENED_PLUGIN& operator=(const OPENED_PLUGIN&) = delete;

    void* symbol(const char* name) const { return dlsym(module, name); }

    void* const module;
    VXL_STARTUP_ENTRY startup = nullptr;
    VXL_SHUTDOWN_ENTRY shutdown = nullptr;
};
