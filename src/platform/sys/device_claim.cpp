#include "platform/sys/device_claim.h"

namespace {

std::string lock_name(const std::string& name)
{
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return "varnex-claim-" + lower;
}

}  // namespace

std::unique_ptr<INSTANCE_LOCK> claim_device(const std::string& name, CLAIM_RESULT& result)
{
    if (name.empty()) {
        result = CLAIM_RESULT::FAILED;
        return nullptr;
    }
    INSTANCE_LOCK::OUTCOME outcome;
    auto lock = INSTANCE_LOCK::acquire(lock_name(name), &outcome);
    result = outcome == INSTANCE_LOCK::TAKEN            ? CLAIM_RESULT::HELD
             : outcome == INSTANCE_LOCK::HELD_ELSEWHERE ? CLAIM_RESULT::HELD_ELSEWHERE
                                                        : CLAIM_RESULT::FAILED;
    return lock;
}

bool device_claimed(const std::string& name) { return !name.empty() && INSTANCE_LOCK::is_held(lock_name(name)); }
