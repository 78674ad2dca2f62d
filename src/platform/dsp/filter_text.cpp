#include "platform/dsp/filter_text.h"

#include "platform/dsp/biquad.h"
#include "platform/dsp/number_text.h"
#include "platform/dsp/pair.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <numbers>
#include <string>
#include <vector>

struct DSP_FID {
    std::vector<DSP_BIQUAD> sections;
    int delay;
};

struct DSP_FID_INSTANCE {
    std::vector<DSP_BIQUAD> sections;
};

using namespace varnex::dsp;

namespace {

constexpr int max_order = 10;

thread_local std::string last_error;

const char* fail(const std::string& text, const char* spec)
{
    last_error = text + ": '" + spec + "'";
    return last_error.c_str();
}

void skip_blanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

// Butterworth sections by the bilinear transform; k = tan(pi corner / rate).
std::vector<DSP_BIQUAD> butterworth(bool high_pass, int order, double k)
{
    std::vector<DSP_BIQUAD> sections;
    for (int i = 1; i <= order / 2; ++i) {
        // Pole pair i lies at pi (order - 2i + 1) / (2 order) from the negative real axis.
        const double q = 1.0 / (2.0 * std::cos((order - 2 * i + 1) * std::numbers::pi / (2.0 * order)));
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * norm;
        const double a2 = (1.0 - k / q + k * k) * norm;
        if (high_pass)
            sections.push_back({norm, -2.0 * norm, norm, a1, a2, 0, 0, 0, 0});
        else
            sections.push_back({k * k * norm, 2.0 * k * k * norm, k * k * norm, a1, a2, 0, 0, 0, 0});
    }
    if (order % 2 == 1) {
        const double a1 = (k - 1.0) / (k + 1.0);
        if (high_pass)
            sections.push_back({1.0 / (1.0 + k), -1.0 / (1.0 + k), 0, a1, 0, 0, 0, 0, 0});
        else
            sections.push_back({k / (1.0 + k), k / (1.0 + k), 0, a1, 0, 0, 0, 0, 0});
    }
    return sections;
}

// Group delay of a section at z = s (s = 1: 0 Hz, s = -1: Nyquist), where it is real:
// sum k b_k s^k / sum b_k s^k - sum k a_k s^k / sum a_k s^k.
double group_delay(const DSP_BIQUAD& f, double s)
{
    const double b_sum = f.b0 + f.b1 * s + f.b2 * s * s;
    const double b_moment = f.b1 * s + 2.0 * f.b2 * s * s;
    const double a_sum = 1.0 + f.a1 * s + f.a2 * s * s;
    const double a_moment = f.a1 * s + 2.0 * f.a2 * s * s;
    return b_moment / b_sum - a_moment / a_sum;
}

// The most sections one pass over a block runs side by side.
constexpr size_t pass_sections = 4;

// Runs `count` sections (channel 0's in `first`, channel 1's in `second`) over n pairs, keeping
// their state in locals for the block. Each lane's sum is ordered as in DSP_biquad_process.
template <size_t count>
void cascade_pairs(DSP_BIQUAD* first, DSP_BIQUAD* second, const double* in, double* out, int n)
{
    DSP_PAIR b0[count], b1[count], b2[count], a1[count], a2[count];
    DSP_PAIR x1[count], x2[count], y1[count], y2[count];
    for (size_t s = 0; s < count; ++s) {
        const DSP_BIQUAD& c = first[s];
        b0[s] = DSP_PAIR{c.b0, c.b0};
        b1[s] = DSP_PAIR{c.b1, c.b1};
        b2[s] = DSP_PAIR{c.b2, c.b2};
        a1[s] = DSP_PAIR{c.a1, c.a1};
        a2[s] = DSP_PAIR{c.a2, c.a2};
        x1[s] = DSP_PAIR{first[s].x1, second[s].x1};
        x2[s] = DSP_PAIR{first[s].x2, second[s].x2};
        y1[s] = DSP_PAIR{first[s].y1, second[s].y1};
        y2[s] = DSP_PAIR{first[s].y2, second[s].y2};
    }
    for (int k = 0; k < n; ++k) {
        DSP_PAIR v = {in[2 * k], in[2 * k + 1]};
#pragma GCC unroll 4
        for (size_t s = 0; s < count; ++s) {
            const DSP_PAIR y = b0[s] * v + b1[s] * x1[s] + b2[s] * x2[s] - a2[s] * y2[s] - a1[s] * y1[s];
            x2[s] = x1[s];
            x1[s] = v;
            y2[s] = y1[s];
            y1[s] = y;
            v = y;
        }
        out[2 * k] = v[0];
        out[2 * k + 1] = v[1];
    }
    for (size_t s = 0; s < count; ++s) {
        first[s].x1 = x1[s][0];
        first[s].x2 = x2[s][0];
        first[s].y1 = y1[s][0];
        first[s].y2 = y2[s][0];
        second[s].x1 = x1[s][1];
        second[s].x2 = x2[s][1];
        second[s].y1 = y1[s][1];
        second[s].y2 = y2[s][1];
    }
}

}

DSP_FID* DSP_FID_create(double rate, char** spec, const char** error)
{
    const char* dummy = nullptr;
    const char*& message = error ? *error : dummy;
    message = nullptr;
    if (!spec || !*spec) {
        message = fail("Filter text is missing", "");
        return nullptr;
    }
    const char* text = *spec;
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        message = fail("Sample rate must be above 0 Hz", text);
        return nullptr;
    }
    const char* p = text;
    skip_blanks(p);
    bool high_pass = false;
    const char c0 = char(std::toupper((unsigned char)p[0]));
    const char c1 = c0 ? char(std::toupper((unsigned char)p[1])) : '\0';
    if ((c0 == 'L' || c0 == 'H') && c1 == 'P') {
        high_pass = c0 == 'H';
        p += 2;
    } else {
        message = fail("Filter type must be LP or HP", text);
        return nullptr;
    }
    skip_blanks(p);
    int order = 0;
    int digits = 0;
    while (std::isdigit((unsigned char)*p) && digits < 4) {
        order = order * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0 || order < 1 || order > max_order || std::isdigit((unsigned char)*p)) {
        message = fail("Filter order must be 1 to 10", text);
        return nullptr;
    }
    skip_blanks(p);
    if (*p != '/') {
        message = fail("Missing '/' before the corner frequency", text);
        return nullptr;
    }
    ++p;
    bool valid = false;
    const double corner = fast_atof(&p, &valid);
    if (!valid) {
        message = fail("Corner frequency must be a number", text);
        return nullptr;
    }
    skip_blanks(p);
    if (*p != '\0') {
        message = fail("Unexpected text after the corner frequency", text);
        return nullptr;
    }
    if (!(corner > 0.0) || !(corner < 0.5 * rate)) {
        message = fail("Corner frequency must lie between 0 Hz and the Nyquist frequency ("
                           + format_shortest(0.5 * rate) + " Hz)",
                       text);
        return nullptr;
    }
    auto* filter = new (std::nothrow) DSP_FID;
    if (!filter) {
        message = fail("Out of memory", text);
        return nullptr;
    }
    try {
        filter->sections = butterworth(high_pass, order, std::tan(std::numbers::pi * corner / rate));
    } catch (const std::bad_alloc&) {
        delete filter;
        message = fail("Out of memory", text);
        return nullptr;
    }
    double delay = 0.0;
    for (const DSP_BIQUAD& section : filter->sections)
        delay += group_delay(section, high_pass ? -1.0 : 1.0);
    filter->delay = int(std::lround(delay));
    *spec = const_cast<char*>(p);
    return filter;
}

int DSP_FID_sample_delay(const DSP_FID* filter)
{
    return filter ? filter->delay : 0;
}

void DSP_FID_destroy(DSP_FID* filter)
{
    delete filter;
}

DSP_FID_INSTANCE* DSP_FID_instance_create(const DSP_FID* filter)
{
    if (!filter)
        return nullptr;
    try {
        return new DSP_FID_INSTANCE{filter->sections};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

double DSP_FID_instance_process(DSP_FID_INSTANCE* instance, double sample)
{
    for (DSP_BIQUAD& section : instance->sections)
        sample = DSP_biquad_process(&section, sample);
    return sample;
}

void DSP_FID_instance_process_pairs(DSP_FID_INSTANCE* first, DSP_FID_INSTANCE* second, const double* in,
                                    double* out, int n)
{
    const size_t sections = first->sections.size();
    if (sections == 0 && in != out)
        std::copy(in, in + 2 * n, out);
    // Each pass runs up to four sections over the block, the next pass over its output.
    for (size_t s = 0; s < sections; s += pass_sections, in = out) {
        DSP_BIQUAD* a = first->sections.data() + s;
        DSP_BIQUAD* b = second->sections.data() + s;
        switch (std::min(pass_sections, sections - s)) {
        case 1: cascade_pairs<1>(a, b, in, out, n); break;
        case 2: cascade_pairs<2>(a, b, in, out, n); break;
        case 3: cascade_pairs<3>(a, b, in, out, n); break;
        default: cascade_pairs<pass_sections>(a, b, in, out, n); break;
        }
    }
}

void DSP_FID_instance_flush(DSP_FID_INSTANCE* instance)
{
    for (DSP_BIQUAD& s : instance->sections)
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

void DSP_FID_instance_destroy(DSP_FID_INSTANCE* instance)
{
    delete instance;
}
