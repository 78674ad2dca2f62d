#include "platform/usb/usb_backend_select.h"

#include "platform/usb/libusb_backend.h"

#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace {

struct CHOICE {
    std::once_flag once;
    const USB_BACKEND* backend = nullptr;
    const USB_SIM_CONTROL* control = nullptr;
    std::string path;
    void* module = nullptr;

    ~CHOICE()
    {
        if (module)
            dlclose(module);
    }
};

CHOICE& choice()
{
    static CHOICE c;
    return c;
}

std::string program_folder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    const std::string exe(buffer, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

void start_simulator(CHOICE& c, const char* simulate, const std::vector<USB_CLASS_IDS>& classes, std::string& failure)
{
    const std::string path = c.path.empty() ? program_folder() + "/" + USB_SIM_MODULE : c.path;
    c.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!c.module) {
        const char* why = dlerror();
        failure = "Simulated USB devices unavailable: " + std::string(why ? why : path);
        return;
    }
    auto start = reinterpret_cast<USB_SIM_START_FN>(dlsym(c.module, USB_SIM_START));
    auto control = reinterpret_cast<USB_SIM_CONTROL_FN>(dlsym(c.module, USB_SIM_CONTROL_ENTRY));
    if (!start || !control) {
        failure = "Simulated USB devices unavailable: " + path + " is not the simulator module";
        return;
    }
    char text[512] = "";
    c.backend = start(simulate, classes.data(), static_cast<int>(classes.size()), text, sizeof text);
    c.control = control();
    if (text[0])
        failure = text;
}

}  // namespace

const USB_BACKEND* usb_backend_start(const std::vector<USB_CLASS_IDS>& classes, std::string& failure)
{
    CHOICE& c = choice();
    std::call_once(c.once, [&] {
        const char* simulate = std::getenv("VARNEX_SIMULATE");
        if (simulate && simulate[0])
            start_simulator(c, simulate, classes, failure);
        else
            c.backend = libusb_backend_start(failure);
    });
    return c.backend;
}

const USB_SIM_CONTROL* usb_simulator_control() { return choice().control; }

void set_usb_simulator_path(const std::string& path) { choice().path = path; }
