#include "nordane/engine/channel_plan.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool valid_adc(int adc)
{
    return adc >= 0 && adc < ADC_COUNT;
}

bool out_of_range(NOISE_HOST& host, const char* field, int adc)
{
    host_printf(host, REPORT::FAILURE, "ADC %d in the '%s' field does not exist (ADCs are 0 to 3)", adc, field);
    return false;
}

// "a" or "a-b": b is -1 when absent; a is -1 when unreadable.
bool parse_fft(NOISE_HOST& host, const char* field, const char* text, int& a, int& b)
{
    a = -1;
    b = -1;
    if (sscanf(text, "%d", &a) != 1)
        a = -1;
    if (const char* dash = strchr(text, '-'))
        if (sscanf(dash + 1, "%d", &b) != 1)
            b = -1;
    if (a != -1 && !valid_adc(a))
        return out_of_range(host, field, a);
    if (b != -1 && !valid_adc(b))
        return out_of_range(host, field, b);
    return true;
}

} // namespace

bool plan_channels(NOISE_HOST& host, const CHANNEL_TEXTS& texts, CHANNEL_PLAN& plan)
{
    plan = CHANNEL_PLAN{};
    if (texts.noise) {
        if (!parse_fft(host, "FFT 0", texts.fft0, plan.fft_a[0], plan.fft_b[0]) ||
            !parse_fft(host, "FFT 1", texts.fft1, plan.fft_a[1], plan.fft_b[1]))
            return false;
        if (plan.fft_a[0] < 0 || plan.fft_a[1] < 0) {
            host_printf(host, REPORT::FAILURE,
                        "Must specify at least one valid ADC for each FFT channel when making noise measurements");
            return false;
        }
        const int a0 = plan.fft_a[0], b0 = plan.fft_b[0], a1 = plan.fft_a[1], b1 = plan.fft_b[1];
        if (b0 < 0 && b1 < 0)
            host_printf(host, REPORT::DEBUG, "   FFT: %d * conj(%d)\n", a0, a1);
        else if (b0 >= 0 && b1 >= 0)
            host_printf(host, REPORT::DEBUG, "   FFT: (%d - %d) * conj(%d - %d)\n", a0, b0, a1, b1);
        else if (b0 >= 0)
            host_printf(host, REPORT::DEBUG, "   FFT: (%d - %d) * conj(%d)\n", a0, b0, a1);
        else
            host_printf(host, REPORT::DEBUG, "   FFT: %d * conj(%d - %d)\n", a0, a1, b1);
        for (int adc : {a0, b0, a1, b1})
            if (adc >= 0)
                plan.used[adc] = true;
    }
    if (texts.stability) {
        std::string list = texts.stability_ch;
        size_t pos = 0;
        int count = 0;
        while (pos <= list.size()) {
            size_t comma = list.find(',', pos);
            std::string part = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            pos = comma == std::string::npos ? list.size() + 1 : comma + 1;
            if (part.find_first_not_of(" \t") == std::string::npos)
                continue;
            if (count == 4) {
                host_printf(host, REPORT::FAILURE, "More than %d subexpressions were found in the 'Stability' field", 4);
                return false;
            }
            size_t dash = part.find('-');
            if (dash == std::string::npos) {
                host_printf(host, REPORT::FAILURE,
                            "Stability measurement requires two ADC input channels in each 'Stability' subexpression");
                return false;
            }
            int first = -1, second = -1;
            sscanf(part.c_str(), "%d", &first);
            sscanf(part.c_str() + dash + 1, "%d", &second);
            if (!valid_adc(first))
                return out_of_range(host, "Stability Ch", first);
            if (!valid_adc(second))
                return out_of_range(host, "Stability Ch", second);
            if (first == second) {
                host_printf(host, REPORT::FAILURE,
                            "Stability measurement requires two different ADC input channels in each 'Stability' "
                            "subexpression");
                return false;
            }
            plan.stability_first[count] = first;
            plan.stability_second[count] = second;
            plan.used[first] = plan.used[second] = true;
            host_printf(host, REPORT::DEBUG, "   Stability channel %d: %d - %d\n", count, first, second);
            ++count;
        }
        if (count == 0) {
            host_printf(host, REPORT::FAILURE,
                        "Stability measurement requires at least one subexpression in the 'Stability' field");
            return false;
        }
        if (count != texts.stability_channel_count) {
            host_printf(host, REPORT::FAILURE, "The 'Stability' field has %d subexpressions for %d stability channels",
                        count, texts.stability_channel_count);
            return false;
        }
        plan.stability_channels = count;
    }
    const char* cursor = texts.ref_ch;
    while (*cursor) {
        if (*cursor == ',' || *cursor == ' ' || *cursor == '\t') {
            ++cursor;
            continue;
        }
        int adc = 0, consumed = 0;
        if (sscanf(cursor, "%d%n", &adc, &consumed) != 1) {
            host_printf(host, REPORT::FAILURE, "Syntax error in reference channel list");
            return false;
        }
        cursor += consumed;
        if (!valid_adc(adc))
            return out_of_range(host, "Ref Ch", adc);
        if (plan.used[adc]) {
            plan.reference_mask |= 1u << adc;
            if (plan.first_reference < 0)
                plan.first_reference = adc;
        }
    }
    for (int adc = 0; adc < ADC_COUNT; ++adc)
        if (plan.used[adc] && !plan.is_reference(adc)) {
            plan.first_input = adc;
            break;
        }
    host_printf(host, REPORT::DEBUG, "   INP_first_ADC: %d\n", plan.first_input);
    host_printf(host, REPORT::DEBUG, "   REF_first_ADC: %d\n", plan.first_reference);
    host_printf(host, REPORT::DEBUG, "   Channel mask = %d%d%d%d\n", plan.is_reference(3), plan.is_reference(2),
                plan.is_reference(1), plan.is_reference(0));
    if (plan.first_reference < 0) {
        host_printf(host, REPORT::FAILURE, "No valid reference channels specified in Advanced tab");
        return false;
    }
    if (plan.first_input < 0) {
        host_printf(host, REPORT::FAILURE, "No valid input channels specified in Advanced tab");
        return false;
    }
    return true;
}
