#include "platform/sys/device_claim.h"

#include "platform/sys/runtime_folder.h"

namespace {

std::string lock_name(const char* kind, const std::string& name)
{
    std::string lower = kind;
    for (const char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

std::unique_ptr<INSTANCE_LOCK> take(const char* kind, const std::string& name, CLAIM_RESULT& result,
                                    std::string* refusal)
{
    if (name.empty()) {
        result = CLAIM_RESULT::FAILED;
        return nullptr;
    }
    INSTANCE_LOCK::OUTCOME outcome;
    auto held = INSTANCE_LOCK::acquire(lock_name(kind, name), &outcome, refusal);
    result = outcome == INSTANCE_LOCK::TAKEN            ? CLAIM_RESULT::HELD
             : outcome == INSTANCE_LOCK::HELD_ELSEWHERE ? CLAIM_RESULT::HELD_ELSEWHERE
             : outcome == INSTANCE_LOCK::UNSAFE         ? CLAIM_RESULT::UNSAFE
                                                        : CLAIM_RESULT::FAILED;
    return held;
}

}  // namespace

std::unique_ptr<INSTANCE_LOCK> claim_device(const std::string& name, CLAIM_RESULT& result, std::string* refusal)
{
    return take("varnex-claim-", name, result, refusal);
}

std::string claims_refusal() { return RUNTIME_FOLDER(true).refusal(); }

std::string device_claim_refusal(const std::string& name)
{
    return name.empty() ? std::string() : INSTANCE_LOCK::refusal_of(lock_name("varnex-claim-", name));
}

bool device_claimed(const std::string& name)
{
    return !name.empty() && INSTANCE_LOCK::is_held(lock_name("varnex-claim-", name));
}

std::unique_ptr<INSTANCE_LOCK> take_look_turn(const std::string& name, CLAIM_RESULT& result)
{
    return take("varnex-look-", name, result, nullptr);
}
