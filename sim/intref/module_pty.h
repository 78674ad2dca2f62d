// The simulated internal reference module on a pseudo-terminal, as its USB-to-UART bridge would
// appear: a thread passes what the port's other side writes to the module and sends the module's
// replies back. Tests and a user trying the configuration dialog open device_path() as the port.
#pragma once

#include "module_sim.h"
#include "platform/serial/pseudo_terminal.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class INTREF_MODULE_PTY {
public:
    explicit INTREF_MODULE_PTY(bool atomic_standard = false);
    ~INTREF_MODULE_PTY();
    INTREF_MODULE_PTY(const INTREF_MODULE_PTY&) = delete;
    INTREF_MODULE_PTY& operator=(const INTREF_MODULE_PTY&) = delete;

    bool is_open() const { return pty_.is_open(); }
    const std::string& device_path() const { return pty_.device_path(); }
    // Runs an action on the module between two exchanges.
    void with_module(const std::function<void(INTREF_MODULE_SIM&)>& action);

private:
    void pump();

    PSEUDO_TERMINAL pty_;
    INTREF_MODULE_SIM module_;
    std::mutex lock_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
