// Deviation bins and N-cornered hat tables as text: separators, headers, the bandwidth clip,
// the placeholder, the refusals, and an old file kept whenever nothing complete was written.
#include "render/plot/xdev_export.h"

#include "core/console_capture.h"
#include "model/export_file.h"
#include "model/export_test_support.h"
#include "model/slot_measurement.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace {

class XdevExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        INI_measurement = 'a';
        INI_QY_headers = false;
        INI_clip_xDEV = false;
        std::snprintf(INI_hat_placeholder, sizeof INI_hat_placeholder, "NaN");
        plot = measurement(64, 0);
        plot->tau0 = 0.25;
        for (int i = 0; i < 64; ++i)
            plot->add_phase(1e-9 * std::sin(0.7 * i) * (i % 3 == 0 ? 2 : 1));
    }
    void TearDown() override
    {
        plot_state.reset_hat();
        INI_QY_headers = false;
        INI_clip_xDEV = false;
        std::snprintf(INI_hat_placeholder, sizeof INI_hat_placeholder, "NaN");
    }

    // The result bins of the plot's ADEV: (tau, sigma).
    std::vector<std::pair<double, double>> adev_bins()
    {
        std::vector<std::pair<double, double>> out;
        BIN_ARRAY& bins = *plot->deviations.ADEV[0];
        for (int i = 0; i < bins.n_computed(); ++i)
            if (bins.bins()[i].has_result)
                out.emplace_back(bins.bins()[i].tau, bins.bins()[i].sigma);
        return out;
    }

    // Three hat sources over n tau points; source 1 has no deviation at point 0.
    void make_hat(int n)
    {
        const char* names[] = {"Maser", "Quartz", "Rubidium"};
        for (int k = 0; k < 3; ++k) {
            const int index = plot_state.hat_sources.add(names[k]);
            ASSERT_EQ(index, k);
            HAT_SOURCE& source = plot_state.hat_sources[index];
            std::snprintf(source.label, sizeof source.label, "%s", names[k]);
            source.count = n;
            for (int i = 0; i < n; ++i) {
                source.tau[i] = std::pow(2.0, i);
                source.sigma[i] = (k == 1 && i == 0) ? 0.0 : 1e-11 * (k + 1) / (i + 1);
            }
        }
        plot_state.hat_source_count = 3;
        plot_state.hat_points = n;
        plot_state.hat_active = true;
    }

    ScratchFolder folder;
    ConsoleCapture console;
    std::unique_ptr<SOURCE> plot;
};

TEST_F(XdevExport, BinsOfOnePlotAsATable)
{
    const auto bins = adev_bins();
    ASSERT_GE(bins.size(), 4u);
    struct Case {
        const char* name;
        bool headers;
        bool clip;
        const char* first_line;   // null: the first bin
        char separator;
    } cases[] = {
        {"a.csv", false, false, nullptr, ','},
        {".csv", false, false, nullptr, ' '},
        {"upper.CSV", false, false, nullptr, ','},
        {"plain.txt", true, false, "#Type: ADEV", ' '},
        {"clipped.txt", false, true, nullptr, ' '},
    };
    plot->attributes.addstr("Trace", nullptr, "Oscillator 7");
    plot->attributes.adddbl("ENBW", nullptr, "0.49");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INI_QY_headers = c.headers;
        INI_clip_xDEV = c.clip;
        const std::string path = folder.path(c.name);
        EXPECT_EQ(export_separator(c.name), c.separator);
        ASSERT_TRUE(export_xdev_bins(plot.get(), path.c_str(), -1, export_separator(c.name), '#'));
        std::vector<std::string> lines = file_lines(path);
        if (c.headers) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], "#Type: ADEV");
            EXPECT_EQ(lines[1], "#Title: Oscillator 7");
            lines.erase(lines.begin(), lines.begin() + 2);
        }
        std::vector<std::pair<double, double>> expected;
        for (const auto& bin : bins)
            if (!c.clip || bin.first >= 1.0)
                expected.push_back(bin);
        ASSERT_EQ(lines.size(), expected.size());
        char first[128];
        std::snprintf(first, sizeof first, c.separator == ',' ? "%.16E, %.16E" : "%.16E %.16E", expected[0].first,
                      expected[0].second);
        EXPECT_EQ(lines[0], first);
        EXPECT_EQ(std::string(status_text).find("Exported " + std::to_string(expected.size()) + " ADEV bin(s) to "), 0u)
            << status_text;
    }
}

TEST_F(XdevExport, NothingToWriteKeepsTheOldFile)
{
    const std::string path = folder.path("kept.txt");
    write_whole_file(path, "old\n");

    INI_clip_xDEV = true;
    plot->attributes.adddbl("ENBW", nullptr, "1e-9");   // every bin below the clip
    EXPECT_FALSE(export_xdev_bins(plot.get(), path.c_str(), -1, ' ', '#'));
    EXPECT_STREQ(alert_text, "No ADEV bins were available in the selected trace");
    EXPECT_EQ(read_whole_file(path), "old\n");

    auto empty = measurement(64, 0);
    EXPECT_FALSE(export_xdev_bins(empty.get(), path.c_str(), -1, ' ', '#'));
    EXPECT_STREQ(alert_text, "No ADEV bins available in the selected trace");

    INI_measurement = 'p';
    EXPECT_FALSE(export_xdev_bins(plot.get(), path.c_str(), -1, ' ', '#'));
    EXPECT_STREQ(alert_text, "ADEV/MDEV/HDEV/TDEV/MTIE views only");

    INI_measurement = 'a';
    EXPECT_FALSE(export_xdev_bins(plot.get(), folder.path("no/such/folder.txt").c_str(), -1, ' ', '#'));
    EXPECT_EQ(std::string(alert_text).find("Could not open "), 0u);
    EXPECT_EQ(read_whole_file(path), "old\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.txt"});
}

TEST_F(XdevExport, HatTablesBySelection)
{
    make_hat(3);
    INI_QY_headers = true;
    std::snprintf(INI_hat_placeholder, sizeof INI_hat_placeholder, "--");
    const std::string all = folder.path("all.csv");
    ASSERT_TRUE(export_xdev_bins(nullptr, all.c_str(), 0, ',', '#'));
    const auto e = [](double x) {
        char text[64];
        std::snprintf(text, sizeof text, "%.16E", x);
        return std::string(text);
    };
    const auto sigma = [](int k, int i) { return 1e-11 * (k + 1) / (i + 1); };
    EXPECT_EQ(read_whole_file(all), "#Type: ADEV\n#Title: 3-cornered hat\n"
                                    "#Tau, Maser, Quartz, Rubidium \n"
                                    "1.0000000000000000E+00, " + e(sigma(0, 0)) + ", --, " + e(sigma(2, 0)) + " \n"
                                    "2.0000000000000000E+00, " + e(sigma(0, 1)) + ", " + e(sigma(1, 1)) + ", " +
                                        e(sigma(2, 1)) + " \n"
                                    "4.0000000000000000E+00, " + e(sigma(0, 2)) + ", " + e(sigma(1, 2)) + ", " +
                                        e(sigma(2, 2)) + " \n");
    EXPECT_STREQ(status_text, ("Exported 3-cornered ADEV data to " + all + " (3 bins)").c_str());

    INI_QY_headers = false;
    const std::string no_header = folder.path("no_header.txt");
    ASSERT_TRUE(export_xdev_bins(nullptr, no_header.c_str(), 1, ' ', '#'));
    const auto lines = file_lines(no_header);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1.0000000000000000E+00 " + e(sigma(0, 0)) + " -- " + e(sigma(2, 0)) + " ");

    const std::string one = folder.path("quartz.txt");
    ASSERT_TRUE(export_xdev_bins(nullptr, one.c_str(), 3, ',', '#'));
    EXPECT_EQ(file_lines(one)[0], "1.0000000000000000E+00, --");
    EXPECT_EQ(file_lines(one)[1], "2.0000000000000000E+00, " + e(sigma(1, 1)));

    EXPECT_FALSE(export_xdev_bins(nullptr, one.c_str(), 5, ',', '#'));
    EXPECT_STREQ(alert_text, "No 3-cornered ADEV bins available in the current display");
}

TEST_F(XdevExport, AFailedWriteKeepsTheOldFile)
{
    make_hat(1000);
    const std::string path = folder.path("kept.txt");
    write_whole_file(path, "old contents\n");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool hat_ok = export_xdev_bins(nullptr, path.c_str(), 0, ',', '#');
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(hat_ok);
    EXPECT_STREQ(alert_text, "Could not write to file -- disk full or file locked?");
    EXPECT_EQ(read_whole_file(path), "old contents\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.txt"});
}

}  // namespace
