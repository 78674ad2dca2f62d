// Pinning the calling thread to the first processor, and undoing it.
#pragma once

#include <memory>

class CPU_PIN {
public:
    CPU_PIN();   // not pinned
    ~CPU_PIN();  // restores the saved affinity when pinned
    CPU_PIN(const CPU_PIN&) = delete;
    CPU_PIN& operator=(const CPU_PIN&) = delete;

    // Restricts the calling thread to processor 0 and keeps the previous affinity.
    bool pin_to_first_cpu();
    // Gives the thread its saved affinity back.
    void restore();

private:
    struct SAVED;
    std::unique_ptr<SAVED> saved;
};
