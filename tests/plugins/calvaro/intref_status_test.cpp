// The module's status values: texts, INFO and CAL:INFO fields, thermistors, run warnings, loop
// settings and the terminal log.
#include <gtest/gtest.h>

#include "calvaro/intref/intref_protocol.h"
#include "calvaro/intref/intref_status.h"

#include <string>
#include <vector>

TEST(IntrefStatus, Texts)
{
    EXPECT_STREQ(intref_reference_text(2), "EXT 10 MHZ");
    EXPECT_STREQ(intref_reference_text(7), "N/A");
    EXPECT_STREQ(intref_reference_text(8), "N/A");
    EXPECT_STREQ(intref_reference_text(-1), "N/A");
    EXPECT_EQ(intref_status_text(13, "5 min", false), "Warmup (5 min)");
    EXPECT_EQ(intref_status_text(13, "5 min", true), "Warming up (5 min left)");
    EXPECT_EQ(intref_status_text(15, "255", false), "Unlocked (0xFF)");
    EXPECT_EQ(intref_status_text(18, "26", true), "Acquiring 1PPS lock (code 0x1A)");
    EXPECT_EQ(intref_status_text(20, "x", false), "Ready");
    EXPECT_EQ(intref_status_text(23, "", false), "Unknown (23)");
}

TEST(IntrefStatus, InfoFieldCounts)
{
    auto line = [](int channel, int values) {
        std::string params;
        for (int i = 0; i < values; ++i)
            params += (i ? "," : "") + std::to_string(i);
        std::string command = intref_set_command(channel, params);
        command.pop_back();
        return "CH" + std::to_string(channel) + ":INFO " + command.substr(8);
    };
    struct CASE {
        int channel, values;
        bool extended, ok;
        size_t fields;
    } cases[] = {
        {1, 25, false, true, 25}, {1, 24, false, false, 25}, {2, 10, false, true, 10},
        {2, 14, false, true, 10}, {2, 14, true, true, 14},   {2, 10, true, false, 14},
    };
    for (const CASE& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(intref_parse_info(line(c.channel, c.values), c.extended, fields), c.ok) << c.channel << c.values;
        ASSERT_EQ(fields.size(), c.fields);
        EXPECT_EQ(fields[3], "3");
    }
    std::vector<std::string> fields;
    EXPECT_FALSE(intref_parse_info("CH3:INFO 1,2", false, fields));
    EXPECT_FALSE(intref_parse_info("CH1:INFO " + std::string(180, '7') + ",", false, fields));
}

TEST(IntrefStatus, CalInfo)
{
    std::array<INTREF_CAL_GROUP, 3> g;
    EXPECT_TRUE(intref_parse_cal_info("CAL:INFO:CUR 1,0.1,2.5,40.5,60000.5,-3,0.2,2.4,41,0,7,0.3,1.2,50,60001,$1234", g));
    EXPECT_EQ(g[0].source, 1);
    EXPECT_FLOAT_EQ(g[0].voltage, 2.5f);
    EXPECT_DOUBLE_EQ(g[0].mjd, 60000.5);
    EXPECT_EQ(g[1].source, 0);
    EXPECT_EQ(g[2].source, 2);
    EXPECT_STREQ(intref_cal_source_text(g[2].source), "Factory");
    EXPECT_FALSE(intref_parse_cal_info("CAL:INFO:USER 1,0.1,2.5", g));
    EXPECT_FALSE(intref_parse_cal_info("CAL:INFO:USER", g));
}

TEST(IntrefStatus, Thermistors)
{
    EXPECT_NEAR(intref_thermistor_celsius(100'000), 25.000, 1e-9);
    // 47 kOhm divider: a word giving 100 kOhm reads 25 C.
    EXPECT_NEAR(*intref_pcb_celsius(static_cast<unsigned>(4095.0 * 100.0 / 147.0)), 25.0, 0.1);
    for (unsigned word : {0u, 4095u, 5000u})
        EXPECT_FALSE(intref_pcb_celsius(word)) << word;
    for (unsigned word : {0u, 4800u, 6000u})
        EXPECT_FALSE(intref_rb_celsius(word, 10'000)) << word;
    EXPECT_TRUE(intref_rb_celsius(2400, 20'000));
    EXPECT_EQ(*intref_monitor_word("0001ABCD0FFF", 1), 0xABCDu);
    EXPECT_FALSE(intref_monitor_word("0001AB", 1));
}

TEST(IntrefStatus, LockAlerts)
{
    auto fields = [](int mode, int reference, int status, const char* volts) {
        std::vector<std::string> f(25, "0");
        f[0] = std::to_string(mode);
        f[1] = std::to_string(reference);
        f[2] = "1";
        f[3] = std::to_string(status);
        f[22] = volts;
        return f;
    };
    struct CASE {
        int alerts, mode, reference, status;
        const char* volts;
        const char* warning;
    } cases[] = {
        {0, 2, 2, 22, "2.5", nullptr},
        {1, 2, 2, 19, "0.099", "INT REF 1 warning: OCXO tuning voltage near 0 - 5V range limit (0.1V)"},
        {1, 2, 2, 19, "0.1", nullptr},
        {1, 2, 2, 20, "4.9", nullptr},
        {2, 2, 2, 6, "4.901", "INT REF 1 warning: OCXO tuning voltage near 0 - 5V range limit (4.9V)"},
        {1, 2, 2, 17, "0.0", "INT REF 1 warning (T): Acquiring lock"},
        {1, 2, 2, 14, "2.5", "INT REF 1 warning (T): Unlocked"},
        {2, 2, 2, 14, "2.5", nullptr},
        {2, 2, 2, 22, "2.5", "INT REF 1 warning (T): Fault"},
        {1, 4, 4, 22, "2.5", nullptr},
        {1, 4, 2, 12, "2.5", "INT REF 1 warning (T): Internal standard warming up"},
        {1, 2, 2, 23, "2.5", nullptr},
    };
    for (const CASE& c : cases) {
        const auto w = intref_lock_warning(c.alerts, 1, fields(c.mode, c.reference, c.status, c.volts), "T");
        if (c.warning)
            EXPECT_EQ(w.value_or("none"), c.warning) << c.status;
        else
            EXPECT_FALSE(w) << c.status << " " << *w;
    }
}

TEST(IntrefStatus, LoopSettingLists)
{
    INTREF_LOOP_SETTINGS s;
    s.ch1_lock_mode = 3;
    s.ext10_loop_time = 10;
    s.ext10_damping = 0.7;
    s.ext10_lpf = 1;
    s.csac_loop_time = 30;
    s.csac_damping = 0.7;
    s.csac_lpf = 2;
    s.csac_power = true;
    s.pps_p = 1;
    s.pps_i = 2;
    s.pps_damping = 3;
    s.pps_dac_gain = 0.5;
    s.enable_100m_out = true;
    s.ch2_lock_mode = 1;
    s.ir1_loop_time = 5;
    s.ir1_damping = 1;
    s.ir1_lpf = 0.5;
    EXPECT_EQ(intref_ch1_parameters(s), "EXT,10.0,0.700,1.0,30.0,0.700,2.0,1,0,1.0,2.0,3,0.500,1");
    EXPECT_EQ(intref_ch2_parameters(s), "CH1,5.0,1.000,0.5,1");
    s.ch1_lock_mode = 9;
    s.ch2_lock_mode = 0;
    EXPECT_EQ(intref_ch1_parameters(s).substr(0, 5), "NONE,");
    EXPECT_EQ(intref_ch2_parameters(s).substr(0, 5), "NONE,");
}

TEST(IntrefStatus, TerminalLogLimits)
{
    INTREF_TERMINAL_LOG log;
    for (int i = 1; i <= 301; ++i)
        log.append("line " + std::to_string(i));
    EXPECT_EQ(log.lines(), 300);
    EXPECT_EQ(log.text().substr(0, 8), "line 2\r\n");
    EXPECT_EQ(log.text().substr(log.text().size() - 8), "line 301");
    log.append("");
    EXPECT_EQ(log.lines(), 300);

    INTREF_TERMINAL_LOG big;
    const std::string wide(255, 'w');
    for (int i = 0; i < 299; ++i)
        big.append(wide);
    EXPECT_LE(big.text().size(), INTREF_TERMINAL_LOG::MAX_BYTES);
    EXPECT_LT(big.lines(), 299);
}
