#include "platform/sys/device_claim.h"

namespace {

std::string lock_name(const char* kind, const std::string& name)
{
    std::string lower = kind;
    for (const char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

std::unique_ptr<INSTANCE_LOCK> take(const std::string& lock, CLAIM_RESULT& result)
{
    INSTANCE_LOCK::OUTCOME outcome;
    auto held = INSTANCE_LOCK::acquire(lock, &outcome);
    result = outcome == INSTANCE_LOCK::TAKEN            ? CLAIM_RESULT::HELD
             : outcome == INSTANCE_LOCK::HELD_ELSEWHERE ? CLAIM_RESULT::HELD_ELSEWHERE
                                                        : CLAIM_RESULT::FAILED;
    return held;
}

}  // namespace

std::unique_ptr<INSTANCE_LOCK> claim_device(const std::string& name, CLAIM_RESULT& result)
{
    if (name.empty()) {
        result = CLAIM_RESULT::FAILED;
        return nullptr;
    }
    return take(lock_name("varnex-claim-", name), result);
}

bool device_claimed(const std::string& name)
{
    return !name.empty() && INSTANCE_LOCK::is_held(lock_name("varnex-claim-", name));
}

std::unique_ptr<INSTANCE_LOCK> take_look_turn(const std::string& name, CLAIM_RESULT& result)
{
    if (name.empty()) {
        result = CLAIM_RESULT::FAILED;
        return nullptr;
    }
    return take(lock_name("varnex-look-", name), result);
}
