// The filter design tool run as a program: usage, limits, output forms and failures.
#include "platform/dsp/cic_compensator.h"
#include "platform/dsp/fir.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exit_code;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

class Quillet : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillet_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the arguments (each quoted) after an optional shell prefix.
    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "")
    {
        std::string command = prefix + "'" + QUILLET_PATH + "'";
        for (const auto& a : args)
            command += " '" + a + "'";
        command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "stdout"), read_file(dir / "stderr")};
    }

    fs::path dir;
};

// The design the tool asks for, by the library call: (R, M, N) where the command line has
// R, N, M.
std::vector<double> design(int R, int N, int M, double clock, double cutoff, int order)
{
    DSP_FIR* fir = DSP_FIR_create(0);
    EXPECT_TRUE(DSP_FIR_CIC_compensator_design(fir, R, M, N, clock, cutoff, order, 3, nullptr));
    std::vector<double> c(fir->coefficients, fir->coefficients + fir->n_coefficients);
    DSP_FIR_destroy(fir);
    return c;
}

int64_t from_hex(const std::string& digits)
{
    // Two's complement in 4 x digits bits.
    const int bits = int(digits.size()) * 4;
    auto value = int64_t(std::stoull(digits, nullptr, 16));
    if (value >= int64_t(1) << (bits - 1))
        value -= int64_t(1) << bits;
    return value;
}

const char usage[] =
    "\nQUILLET generates CIC compensation filters for the Xilinx FIR compiler\n\n"
    "Usage: quillet <CIC_rate_change> <n_CIC_stages> <CIC_diff_delay> \n"
    "            <CIC_clock_rate_Hz> <LPF_cutoff_Hz> <order> <precision_bits>\n"
    "            [<outfile.coe/.txt>]\n\n"
    "Negative precision_bits: Scale for maximum dynamic range\n(max coefficient normalized to 1.0)\n\n"
    "Positive precision_bits: Scale for unity gain\n(sum of coefficients normalized to 1.0)\n\n"
    "Zero precision: Emit unity-gain floating-point coefficients\n\n"
    "Specify coefficient filename ending in .txt to suppress \nXilinx .COE header generation\n";

}

TEST_F(Quillet, UsageWithTooFewArguments)
{
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"16", "3", "1", "1e6", "2e4", "32"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Quillet, CoeFormOnStandardOutput)
{
    // R = 16, N = 3 stages, M = 2: the command line's order (R, N, M) differs from the
    // design call's (R, M, N).
    const Outcome r = run({"16", "3", "2", "2000000", "25000", "40", "-16"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), ";\n");
    const std::vector<std::string> head = {
        ";", ";    CIC clock rate: 2.000 MHz", ";   CIC rate change: 16x", ";   # of CIC stages: 3",
        ";Differential delay: 2", ";    FIR LPF cutoff: 25.000 kHz", ";     FIR LPF order: 40 (41 coeffs)",
        ";FIR normalized fco: 0.20", ";         Precision: 16 bits"};
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]);
    EXPECT_EQ(lines[9].rfind(";         0 Hz gain: ", 0), 0u);
    EXPECT_EQ(lines[10], ";          Max gain: 0.00 dB (normally 0)");
    EXPECT_EQ(lines[11].rfind(";   Coefficient sum: ", 0), 0u);
    EXPECT_EQ(lines[12].rfind(";0 Hz postnorm gain: ", 0), 0u);
    EXPECT_EQ(lines[13].rfind("; Max postnorm gain: ", 0), 0u);
    EXPECT_EQ(lines[14].rfind(";Droop compensation: ", 0), 0u);
    EXPECT_EQ(lines[15].rfind(";        Bit growth: ", 0), 0u);
    EXPECT_EQ(lines[16], std::string(";      Command line: ") + QUILLET_PATH + " 16 3 2 2000000 25000 40 -16 ");
    EXPECT_EQ(lines[17], ";");
    EXPECT_EQ(lines[18], "");
    EXPECT_EQ(lines[19], "radix=16;");
    ASSERT_EQ(lines[20].rfind("coefdata=", 0), 0u);
    ASSERT_EQ(lines[20].back(), ';');

    // The coefficients: the design (R, M, N) = (16, 2, 3), scaled so the largest is 32767.
    const auto c = design(16, 3, 2, 2e6, 25e3, 40);
    double largest = 0, sum = 0, magnitude = 0;
    for (double v : c)
        largest = std::max(largest, std::fabs(v));
    for (double v : c) {
        sum += v / largest;
        magnitude += std::fabs(v / largest);
    }
    const auto texts = split(lines[20].substr(9, lines[20].size() - 10), ", ");
    ASSERT_EQ(texts.size(), c.size());
    int negatives = 0, full_scale = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        ASSERT_EQ(texts[i].size(), 4u);
        const int64_t expected = std::llround(c[i] / largest * 32767);
        EXPECT_EQ(from_hex(texts[i]), expected) << i;
        negatives += expected < 0;
        full_scale += texts[i] == "7FFF";
    }
    EXPECT_GT(negatives, 0);      // written in two's complement, e.g. -16384 as C000
    EXPECT_EQ(full_scale, 1);     // the largest coefficient
    char expected_line[128];
    snprintf(expected_line, sizeof expected_line, ";   Coefficient sum: %lf (postnorm)", sum);
    EXPECT_EQ(lines[11], expected_line);
    snprintf(expected_line, sizeof expected_line, ";        Bit growth: %.03lf bits, worst case = %.03lf (41 nonzero coeffs)",
             std::log2(magnitude), std::log2(41.0));
    EXPECT_EQ(lines[15], expected_line);
    // Droop at the cutoff (x = 0.2 of the output rate) from the CIC's closed form.
    const double cic = std::pow(std::fabs(std::sin(M_PI * 2 * 0.2) / (2 * 16 * std::sin(M_PI * 0.2 / 16))), 3);
    snprintf(expected_line, sizeof expected_line, ";Droop compensation: %.02lf dB", -20 * std::log10(cic));
    EXPECT_EQ(lines[14], expected_line);
}

TEST_F(Quillet, UnitySumHexadecimalToACoeFile)
{
    const fs::path file = dir / "filter.coe";
    const Outcome r = run({"10", "4", "1", "999999", "40000", "33", "24", file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto lines = lines_of(read_file(file));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[1], ";    CIC clock rate: 999.999 kHz");
    EXPECT_EQ(lines[6], ";     FIR LPF order: 33 (34 coeffs)");
    EXPECT_EQ(lines[8], ";         Precision: 24 bits");
    const auto c = design(10, 4, 1, 999999, 40000, 33);
    double sum = 0;
    for (double v : c)
        sum += v;
    const auto texts = split(lines[20].substr(9, lines[20].size() - 10), ", ");
    ASSERT_EQ(texts.size(), 34u);
    for (size_t i = 0; i < c.size(); ++i) {
        ASSERT_EQ(texts[i].size(), 6u);
        EXPECT_EQ(from_hex(texts[i]), std::llround(c[i] / sum * 8388607)) << i;
    }
}

TEST_F(Quillet, DoubleCoefficientsAsText)
{
    // Upper-case .TXT selects the text form too.
    for (const char* name : {"coefficients.txt", "COEFFICIENTS.TXT"}) {
        const fs::path file = dir / name;
        const Outcome r = run({"20", "5", "1", "1000000", "20000", "32", "0", file.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string text = read_file(file);
        const auto lines = lines_of(text);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(text.back(), '\n');
        const auto c = design(20, 5, 1, 1e6, 2e4, 32);
        double sum = 0;
        for (double v : c)
            sum += v;
        const auto texts = split(lines[0], ", ");
        ASSERT_EQ(texts.size(), 33u);
        for (size_t i = 0; i < c.size(); ++i) {
            EXPECT_EQ(texts[i].size() - texts[i].find('.') - 1, 12u) << texts[i];
            EXPECT_NEAR(std::stod(texts[i]), c[i] / sum, 5e-13);
        }
    }
}

TEST_F(Quillet, EdgeCases)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
        std::string in_out;   // a line the standard output must hold
    };
    const std::vector<Case> cases = {
        {{"8", "5", "1", "1000000", "40000", "32766", "0", (dir / "big.txt").string()}, 0, "", ""},
        {{"8", "5", "1", "1000000", "40000", "32767", "0"}, 1, "Order must be < 32767\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "6"}, 1, "Precision must be multiple of 4 bits\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "64"}, 1, "Precision must be less than 64 bits\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "-64"}, 1, "Precision must be less than 64 bits\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "-2147483648"}, 1, "Precision must be less than 64 bits\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "-99999999999"}, 1, "Precision must be less than 64 bits\n", ""},
        {{"8", "5", "1", "1000000", "40000", "32", "-60"}, 0, "", "7FFFFFFFFFFFFFF"},
        {{"8", "5", "1", "1000000", "40000", "32", "0"}, 0, "", "radix=10;"},
        {{"8", "5", "1", "1000000", "40000", "32", "0"}, 0, "", "\n;         Precision: Double\n"},
        {{"8", "5", "1", "1000000", "40000", "32", "-16"}, 0, "", ";    CIC clock rate: 1.000 MHz"},
        {{"8", "5", "1", "999999", "40000", "32", "-16"}, 0, "", ";    CIC clock rate: 999.999 kHz"},
        {{"1", "5", "1", "4000000", "1000000", "32", "-16"}, 0, "", ";    FIR LPF cutoff: 1.000 MHz"},
        // Extra arguments: standard output, the eighth argument is not a file.
        {{"8", "5", "1", "1000000", "40000", "32", "-16", (dir / "not.txt").string(), "extra"}, 0, "", "radix=16;"},
        // Texts that are not numbers: the clock rate and cutoff fall back to 100 kHz and 10 kHz.
        {{"2", "5", "1", "fast", "slow", "32", "-16"}, 0, "", ";    FIR LPF cutoff: 10.000 kHz"},
        {{"2", "5", "1", "fast", "slow", "32", "-16"}, 0, "", ";    CIC clock rate: 100.000 kHz"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[5] << " " << c.args[6];
        EXPECT_EQ(r.err, c.err) << c.args[5] << " " << c.args[6];
        if (!c.in_out.empty()) {
            EXPECT_NE(r.out.find(c.in_out), std::string::npos) << c.in_out;
        }
        if (c.exit_code != 0) {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(split(lines_of(read_file(dir / "big.txt"))[0], ", ").size(), 32767u);
    EXPECT_FALSE(fs::exists(dir / "not.txt"));
}

TEST_F(Quillet, CoefficientsBeyondFullScaleSaturateWithAWarning)
{
    // With unity sum the largest coefficients of this design lie beyond +-1.
    const Outcome r = run({"8", "6", "1", "1000000", "62000", "32", "16"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto c = design(8, 6, 1, 1e6, 62e3, 32);
    double sum = 0;
    for (double v : c)
        sum += v;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 21u);
    const auto texts = split(lines[20].substr(9, lines[20].size() - 10), ", ");
    ASSERT_EQ(texts.size(), c.size());
    int beyond = 0;
    bool negative_beyond = false;
    for (size_t i = 0; i < c.size(); ++i) {
        const double scaled = c[i] / sum;
        if (std::fabs(scaled) > 1) {
            ++beyond;
            negative_beyond |= scaled < 0;
            EXPECT_EQ(texts[i], scaled > 0 ? "7FFF" : "8001") << i;
        } else {
            EXPECT_EQ(from_hex(texts[i]), std::llround(scaled * 32767)) << i;
        }
    }
    EXPECT_GT(beyond, 1);
    EXPECT_TRUE(negative_beyond);
    EXPECT_EQ(r.err, "Warning: " + std::to_string(beyond) + " of 33 coefficients exceed full scale and were clamped\n");
}

TEST_F(Quillet, DesignsThatCannotBeMadeFailCleanly)
{
    // Zero, negative or non-numeric rate change, stage count, delay or order; a cutoff above
    // the decimated Nyquist frequency.
    const std::vector<std::vector<std::string>> cases = {
        {"0", "5", "1", "1000000", "40000", "32", "-16"},  {"abc", "5", "1", "1000000", "40000", "32", "-16"},
        {"-4", "5", "1", "1000000", "40000", "32", "-16"}, {"8", "0", "1", "1000000", "40000", "32", "-16"},
        {"8", "5", "0", "1000000", "40000", "32", "-16"},  {"8", "5", "x", "1000000", "40000", "32", "-16"},
        {"8", "5", "1", "1000000", "40000", "0", "-16"},   {"8", "5", "1", "1000000", "40000", "-3", "-16"},
        {"8", "5", "1", "1000000", "70000", "32", "-16"},
    };
    for (auto args : cases) {
        args.push_back((dir / "never.coe").string());
        const Outcome r = run(args);
        EXPECT_EQ(r.exit_code, 1) << args[0] << args[1] << args[2] << args[5];
        EXPECT_EQ(r.err, "Failed to create compensator filter prototype\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "never.coe"));
    }
}

TEST_F(Quillet, OutputFileFailures)
{
    const std::string missing = (dir / "no such folder" / "out.coe").string();
    Outcome r = run({"8", "5", "1", "1000000", "40000", "32", "-16", missing});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Couldn't open " + missing + " for writing\n");

    // A file-size limit makes the write fail: reported, exit 1, and no file left behind.
    const std::string target = (dir / "limited.txt").string();
    r = run({"8", "5", "1", "1000000", "40000", "20000", "0", target}, "ulimit -f 8; trap '' XFSZ; exec ");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Couldn't write " + target + "\n");
    EXPECT_FALSE(fs::exists(target));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("limited"), std::string::npos) << entry.path();

    // A full device is written in place through a link to it; the failure is reported.
    if (fs::is_character_file("/dev/full")) {
        const fs::path link = dir / "full.coe";
        fs::create_symlink("/dev/full", link);
        r = run({"8", "5", "1", "1000000", "40000", "32", "-16", link.string()});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "Couldn't write " + link.string() + "\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST_F(Quillet, LinksAndPipesStayInPlace)
{
    const std::vector<std::string> args = {"8", "5", "1", "1000000", "40000", "32", "-16"};
    const std::string on_stdout = run(args).out;
    ASSERT_NE(on_stdout.find(" -16 \n"), std::string::npos);
    // The same text, with the file name on the command-line line.
    const auto expected = [&](const fs::path& name) {
        std::string text = on_stdout;
        return text.replace(text.find(" -16 \n"), 6, " -16 " + name.string() + " \n");
    };

    // A symbolic link keeps pointing at the file, which gets the output.
    fs::create_directory(dir / "files");
    const fs::path file = dir / "files" / "filter.coe";
    std::ofstream(file) << "old";
    const fs::path link = dir / "filter.coe";
    fs::create_symlink(fs::path("files") / "filter.coe", link);
    auto with_file = args;
    with_file.push_back(link.string());
    Outcome r = run(with_file);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(file), expected(link));

    // A named pipe is written, not replaced. Opening the reading end first lets the tool's
    // open go ahead.
    const fs::path fifo = dir / "pipe.coe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto with_fifo = args;
    with_fifo.push_back(fifo.string());
    r = run(with_fifo);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string piped;
    char block[4096];
    for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;)
        piped.append(block, size_t(n));
    close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(piped, expected(fifo));
}
