#include "module_pty.h"

INTREF_MODULE_PTY::INTREF_MODULE_PTY(bool atomic_standard) : module_(atomic_standard)
{
    if (pty_.is_open())
        thread_ = std::thread([this] { pump(); });
}

INTREF_MODULE_PTY::~INTREF_MODULE_PTY()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void INTREF_MODULE_PTY::with_module(const std::function<void(INTREF_MODULE_SIM&)>& action)
{
    std::lock_guard guard(lock_);
    action(module_);
}

void INTREF_MODULE_PTY::pump()
{
    while (!stop_) {
        const std::string in = pty_.read(5);
        std::string out;
        {
            std::lock_guard guard(lock_);
            if (!in.empty())
                module_.receive(in);
            out = module_.take_output();
        }
        if (!out.empty())
            pty_.write(out);
    }
}
