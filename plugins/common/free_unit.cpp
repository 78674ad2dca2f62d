#include "common/free_unit.h"

#include "common/device_list.h"
#include "platform/sys/device_claim.h"

#include <algorithm>

namespace {

FREE_UNIT first_claimed(const std::vector<std::string>& shown)
{
    FREE_UNIT unit;
    for (const std::string& text : shown) {
        if (text.empty())
            continue;
        const std::string name = device_claim_name(device_text_unmarked(text));
        if (device_text_in_use(text)) {
            unit.held.push_back(name);
            continue;
        }
        CLAIM_RESULT result = CLAIM_RESULT::FAILED;
        std::string refusal;
        std::unique_ptr<INSTANCE_LOCK> claim = claim_device(name, result, &refusal);
        if (result == CLAIM_RESULT::HELD_ELSEWHERE) {
            unit.held.push_back(name);
            continue;
        }
        if (!claim && !refusal.empty()) {
            if (std::find(unit.refused.begin(), unit.refused.end(), refusal) == unit.refused.end())
                unit.refused.push_back(refusal);
            continue;
        }
        unit.entry = text;
        unit.claim = std::move(claim);
        break;
    }
    return unit;
}

}  // namespace

FREE_UNIT take_free_unit(const std::function<std::vector<std::string>()>& shown, const std::function<void()>& rescan)
{
    FREE_UNIT unit = first_claimed(shown());
    if (unit.entry.empty()) {
        rescan();
        unit = first_claimed(shown());
    }
    if (unit.entry.empty() && unit.held.empty() && unit.refused.empty()) {
        if (std::string refusal = claims_refusal(); !refusal.empty())
            unit.refused.push_back(std::move(refusal));
    }
    return unit;
}

std::string no_free_unit_text(const std::string& model, const FREE_UNIT& unit)
{
    if (unit.held.empty() && unit.refused.empty())
        return "No available instrument detected";
    std::string text;
    for (const std::string& refusal : unit.refused)
        text += (text.empty() ? "" : "\n") + refusal;
    for (const std::string& serial : unit.held)
        text += (text.empty() ? "" : "\n") + unit_in_use_text(model, serial);
    return text;
}
