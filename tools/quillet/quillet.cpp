// quillet: designs an FIR low-pass that compensates the pass-band droop of a CIC decimator
// and writes its coefficients, as a coefficient file for an FPGA FIR core (".COE", with a
// commented header) or as plain text.
//
// The program never calls setlocale, so every printf below runs in the "C" locale.
#include "core/number_helpers.h"
#include "core/safe_file.h"
#include "platform/dsp/cic_compensator.h"
#include "platform/dsp/fir.h"
#include "platform/dsp/number_text.h"
#include "platform/dsp/startup.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int max_order_plus_one = 32767;   // order + 1 must stay below 32768: "Order must be < 32767"
constexpr int response_points = 1000;

const char usage_text[] =
    "\n"
    "QUILLET generates CIC compensation filters for the Xilinx FIR compiler\n\n"
    "Usage: quillet <CIC_rate_change> <n_CIC_stages> <CIC_diff_delay> \n"
    "            <CIC_clock_rate_Hz> <LPF_cutoff_Hz> <order> <precision_bits>\n"
    "            [<outfile.coe/.txt>]\n\n"
    "Negative precision_bits: Scale for maximum dynamic range\n"
    "(max coefficient normalized to 1.0)\n\n"
    "Positive precision_bits: Scale for unity gain\n"
    "(sum of coefficients normalized to 1.0)\n\n"
    "Zero precision: Emit unity-gain floating-point coefficients\n\n"
    "Specify coefficient filename ending in .txt to suppress \n"
    "Xilinx .COE header generation\n";

void shutdown_dsp_at_exit()
{
    DSP_shutdown();
}

double log_base(double a, double b)
{
    return std::log(a) / std::log(b);
}

// The decimal number at the start of the text (after blanks, with an optional sign);
// 0 when there are no digits, the nearest end of the int range when it does not fit.
long long read_integer(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<long long>(value * 10 + (*text - '0'), 1LL << 40);
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

double read_real(const char* text, double fallback)
{
    bool valid = false;
    const double value = fast_atof_str(text, &valid);
    return valid ? value : fallback;
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

void append_frequency(std::string& out, const char* label, double hz)
{
    if (hz >= 1e6)
        append(out, "%s%.3lf MHz\n", label, hz / 1e6);
    else
        append(out, "%s%.3lf kHz\n", label, hz / 1e3);
}

bool ends_with_txt(const std::string& name)
{
    return name.size() > 3 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0;
}

// The file a chain of symbolic links ends at, or the name itself when it is no link. The
// file need not exist; a link that cannot be read ends the chain where it is.
std::string resolve_links(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            break;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        path = (link.is_absolute() ? link : std::filesystem::path(path).parent_path() / link).string();
    }
    return path;
}

bool write_all(FILE* file, const std::string& text)
{
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fflush(file) == 0 && written;
}

// Devices and pipes cannot be replaced: they are written in place.
bool write_in_place(const std::string& target, const std::string& text, bool& opened)
{
    FILE* file = fopen(target.c_str(), "w");
    opened = file != nullptr;
    if (!opened)
        return false;
    const bool written = write_all(file, text);
    return fclose(file) == 0 && written;
}

// Writes the text through a temporary file beside the target, so a failed run never loses
// the old file.
bool replace_file(const std::string& target, const std::string& text, bool& opened)
{
    SAFE_FILE file;
    opened = file.open(target.c_str());
    if (!opened)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size();
    return file.commit() && written;
}

// A symbolic link keeps pointing at the file it names, which is the one written.
bool save_file(const std::string& name, const std::string& text, bool& opened)
{
    const std::string target = resolve_links(name);
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return write_in_place(target, text, opened);
    return replace_file(target, text, opened);
}

}

int main(int argc, char** argv)
{
    if (argc - 1 < 7) {
        fputs(usage_text, stdout);
        return 1;
    }
    DSP_startup();
    atexit(shutdown_dsp_at_exit);

    const int rate_change = int(read_integer(argv[1]));
    const int stages = int(read_integer(argv[2]));
    const int delay = int(read_integer(argv[3]));
    const double clock_hz = read_real(argv[4], 100000.0);
    const double cutoff_hz = read_real(argv[5], 10000.0);
    const int order = int(read_integer(argv[6]));
    const long long precision = read_integer(argv[7]);

    if (static_cast<long long>(order) + 1 > max_order_plus_one) {
        fprintf(stderr, "Order must be < %d\n", max_order_plus_one);
        return 1;
    }
    const bool scale_to_largest = precision < 0;
    const long long magnitude = precision < 0 ? -precision : precision;
    if (magnitude % 4 != 0) {
        fputs("Precision must be multiple of 4 bits\n", stderr);
        return 1;
    }
    // The coefficients are written from 16 hexadecimal digits of a 64-bit value, whose
    // full scale 2^(p-1) - 1 must stay a positive 64-bit number.
    if (magnitude >= 64) {
        fputs("Precision must be less than 64 bits\n", stderr);
        return 1;
    }
    const int bits = int(magnitude);

    DSP_FIR* filter = DSP_FIR_create(0);
    if (!filter) {
        fputs("Assertion failed: F != NULL\n", stderr);
        abort();
    }
    double droop_dB = 0.0;
    if (!DSP_FIR_CIC_compensator_design(filter, rate_change, delay, stages, clock_hz, cutoff_hz,
                                        order, 3, &droop_dB)) {
        fputs("Failed to create compensator filter prototype\n", stderr);
        return 1;
    }

    const bool to_file = argc - 1 == 8;
    const bool text_form = to_file && ends_with_txt(argv[8]);
    const bool header = !text_form;
    std::string out;
    if (header) {
        out += ";\n";
        append_frequency(out, ";    CIC clock rate: ", clock_hz);
        append(out, ";   CIC rate change: %dx\n", rate_change);
        append(out, ";   # of CIC stages: %d\n", stages);
        append(out, ";Differential delay: %d\n", delay);
        append_frequency(out, ";    FIR LPF cutoff: ", cutoff_hz);
        append(out, ";     FIR LPF order: %d (%d coeffs)\n", order, order + 1);
        append(out, ";FIR normalized fco: %.2lf\n", cutoff_hz / (clock_hz / rate_change));
        if (bits != 0)
            append(out, ";         Precision: %d bits\n", bits);
        else
            out += ";         Precision: Double\n";
    }

    std::vector<double> response(response_points);
    DSP_FIR_response_dB(filter, response.data(), response_points, true);
    if (header) {
        double largest = -999.0;
        for (double r : response)
            largest = std::max(largest, r);
        append(out, ";         0 Hz gain: %.02lf dB\n", response[0]);
        append(out, ";          Max gain: %.02lf dB (normally 0)\n", largest);
    }

    double* c = filter->coefficients;
    const int count = filter->n_coefficients;
    double scale = 0.0;
    for (int i = 0; i < count; ++i)
        scale = scale_to_largest ? std::max(scale, std::fabs(c[i])) : scale + c[i];
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        c[i] /= scale;
        sum += c[i];
    }
    if (header)
        append(out, ";   Coefficient sum: %lf (postnorm)\n", sum);

    std::vector<std::string> texts;
    int nonzero = 0;
    int clamped = 0;
    if (bits != 0) {
        const int64_t full_scale = (int64_t(1) << (bits - 1)) - 1;
        const uint64_t mask = (uint64_t(1) << bits) - 1;
        for (int i = 0; i < count; ++i) {
            // With unity sum (positive precision) a coefficient can lie beyond full scale: it is
            // saturated, not wrapped, and counted. Above 53 bits a coefficient within full scale
            // can still round one step past it in double; that step is kept in range silently.
            const int64_t rounded = round_to_i64(c[i] * double(full_scale));
            const int64_t value = std::clamp(rounded, -full_scale, full_scale);
            if (value != rounded && std::fabs(c[i]) > 1.0)
                ++clamped;
            char digits[24];
            snprintf(digits, sizeof digits, "%.16" PRIX64, uint64_t(value));
            texts.emplace_back(digits + 16 - bits / 4);
            if ((uint64_t(value) & mask) != 0)
                ++nonzero;
        }
        if (clamped > 0)
            fprintf(stderr, "Warning: %d of %d coefficients exceed full scale and were clamped\n", clamped, count);
    } else {
        for (int i = 0; i < count; ++i) {
            char digits[64];
            snprintf(digits, sizeof digits, "%.12lf", c[i]);
            texts.emplace_back(digits);
            if (std::fabs(c[i]) > 1e-11)
                ++nonzero;
        }
    }

    DSP_FIR_response_dB(filter, response.data(), response_points, false);
    if (header) {
        double largest = -999.0;
        double magnitude_sum = 0.0;
        for (double r : response)
            largest = std::max(largest, r);
        for (int i = 0; i < count; ++i)
            magnitude_sum += std::fabs(c[i]);
        append(out, ";0 Hz postnorm gain: %.02lf dB\n", response[0]);
        append(out, "; Max postnorm gain: %.02lf dB\n", largest);
        append(out, ";Droop compensation: %.02lf dB\n", droop_dB);
        append(out, ";        Bit growth: %.03lf bits, worst case = %.03lf (%d nonzero coeffs)\n",
               log_base(magnitude_sum, 2.0), log_base(nonzero, 2.0), nonzero);
        out += ";      Command line: ";
        for (int i = 0; i < argc; ++i) {
            out += argv[i];
            out += ' ';
        }
        out += "\n;\n\n";
        append(out, "radix=%d;\n", bits != 0 ? 16 : 10);
        out += "coefdata=";
    }
    for (int i = 0; i < count; ++i) {
        out += texts[size_t(i)];
        out += i + 1 < count ? ", " : (header ? ";" : "");
    }
    out += "\n";
    DSP_FIR_destroy(filter);

    if (to_file) {
        bool opened = false;
        if (!save_file(argv[8], out, opened)) {
            fprintf(stderr, opened ? "Couldn't write %s\n" : "Couldn't open %s for writing\n", argv[8]);
            return 1;
        }
    } else if (!write_all(stdout, out)) {
        fputs("Couldn't write to standard output\n", stderr);
        return 1;
    }
    return 0;
}
