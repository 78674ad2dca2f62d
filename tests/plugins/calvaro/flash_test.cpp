// The FPGA's loading and the configuration flash on the simulated instrument: the loader image,
// programming and verifying files, the refusals before anything is erased, a stuck or vanishing
// flash, and a reload that configures the FPGA from what was written.
#include "instrument_sim.h"

#include "platform/sys/clocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr int RING = 0x100000;

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

int64_t bus_ms()
{
    return sim().now_us() / 1000;
}

// A connected unit with the loader design loaded from the host; the flash poll's clock is the bus's.
struct LOADER {
    explicit LOADER(const std::string& text) : unit(text), ctx(text.substr(0, text.find('|')).c_str(), 32, RING)
    {
        EXPECT_TRUE(ctx.connect());
        const std::vector<uint8_t> image = {0x01, 0x80, 0x03, 0x55};
        EXPECT_TRUE(ctx.FPGA_configure_image(image.data(), 4, nullptr, nullptr));
        EXPECT_NE(journal(ctx).find("R 218 0000 0000\nR 210 0000 0000 80 01 C0 AA\nR 219 0000 0000\n"), std::string::npos);
        host_output();
        previous = set_clock_sources({bus_ms, nullptr, nullptr});
    }
    ~LOADER() { set_clock_sources(previous); }
    UNIT unit;
    CV_IO_CONTEXT ctx;
    CLOCK_SOURCES previous{};
};

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    return bytes;
}

TEST(InstrumentFlash, ProgramVerifyAndReloadFromTheFlash)
{
    LOADER l("58900.100001|flash=blank");
    std::vector<uint8_t> bytes = pattern(257);
    const std::string path = write_file("flash-257", bytes);
    EXPECT_TRUE(l.ctx.FLASH_program_file(path.c_str(), nullptr, nullptr));
    const std::string j = journal(l.ctx);
    EXPECT_NE(j.find("C 06 00 C7"), std::string::npos);                 // erased
    EXPECT_EQ(count_of(j, "C 06 03 02 "), 2u);                          // two pages
    EXPECT_NE(j.find("C 06 03 02 00 01 00\n"), std::string::npos);      // the second at 0x100
    EXPECT_EQ(j.substr(j.size() - 8), "C 07 00\n");                     // access mode off
    EXPECT_NE(host_output().find("257 bytes from " + path + " written to SPI flash PROM"), std::string::npos);

    EXPECT_TRUE(l.ctx.FLASH_verify_file(path.c_str(), nullptr, true, nullptr));
    EXPECT_NE(host_output().find("SPI flash PROM verified OK"), std::string::npos);
    bytes[200] ^= 0x10;
    write_file("flash-257", bytes);
    EXPECT_FALSE(l.ctx.FLASH_verify_file(path.c_str(), nullptr, false, nullptr));
    EXPECT_NE(host_output().find("USBAPI: Flash verification failed at offset 200 (" ), std::string::npos);
    std::string j2 = journal(l.ctx);
    EXPECT_EQ(j2.substr(j2.size() - 16), "C 02 00\nC 07 00\n");

    // The FPGA now configures itself from what was written.
    EXPECT_TRUE(l.ctx.trigger_prom_config());
    EXPECT_TRUE(l.ctx.FPGA_wait_for_configuration(5000));
    std::filesystem::remove(path);
}

TEST(InstrumentFlash, ABlankFlashLeavesDoneLowAndTheWaitEndsInTime)
{
    UNIT unit("58900.100002|flash=blank");
    CV_IO_CONTEXT ctx("58900.100002", 32, RING);
    ASSERT_TRUE(ctx.connect());
    EXPECT_TRUE(ctx.trigger_prom_config());
    journal(ctx);
    slept_ms();
    EXPECT_FALSE(ctx.FPGA_wait_for_configuration(5000));
    EXPECT_EQ(count_of(journal(ctx), "R 209"), 501u);
    EXPECT_EQ(slept_ms(), 5010);
}

TEST(InstrumentFlash, AbortOnTheSecondPage)
{
    LOADER l("58900.100003");
    const std::string path = write_file("flash-abort", pattern(1000));
    auto stop_at_page_1 = [](int64_t, int64_t done, void*, int) { return done < 256; };
    EXPECT_FALSE(l.ctx.FLASH_program_file(path.c_str(), stop_at_page_1, nullptr));
    const std::string j = journal(l.ctx);
    EXPECT_EQ(count_of(j, "C 06 03 02 "), 1u);
    EXPECT_EQ(j.substr(j.size() - 8), "C 07 00\n");
    EXPECT_NE(host_output().find("Aborted"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(InstrumentFlash, FilesRefusedBeforeTheErase)
{
    LOADER l("58900.100004");
    const std::string empty = write_file("flash-empty", {});
    const std::string large = write_file("flash-large", std::vector<uint8_t>(MAX_FLASH_IMAGE + 1, 0x11));
    for (const std::string& path : {empty, large, std::string("/nonexistent/flash.bin")}) {
        EXPECT_FALSE(l.ctx.FLASH_program_file(path.c_str(), nullptr, nullptr));
        EXPECT_EQ(journal(l.ctx), "");   // nothing was sent, so nothing was erased
    }
    const std::string said = host_output();
    EXPECT_NE(said.find("holds 0 bytes; a flash image holds 1 to 3145728 bytes"), std::string::npos);
    EXPECT_NE(said.find("holds 3145729 bytes"), std::string::npos);
    EXPECT_NE(said.find("USBAPI: Couldn't read /nonexistent/flash.bin"), std::string::npos);
    std::vector<uint8_t> image(MAX_FLASH_IMAGE + 1);
    EXPECT_FALSE(l.ctx.FPGA_configure_image(image.data(), MAX_FLASH_IMAGE + 1, nullptr, nullptr));
    EXPECT_EQ(journal(l.ctx), "");
    std::filesystem::remove(empty);
    std::filesystem::remove(large);
}

TEST(InstrumentFlash, StuckFlashTimesOutOnTheBusClock)
{
    LOADER l("58900.100005|flash=stuck");
    const std::string path = write_file("flash-stuck", pattern(300));
    const int64_t start = bus_ms();
    EXPECT_FALSE(l.ctx.FLASH_program_file(path.c_str(), nullptr, nullptr));
    EXPECT_GE(bus_ms() - start, 360000);
    EXPECT_NE(host_output().find("FLASH_poll() timed out after 360000 ms"), std::string::npos);
    const std::string j = journal(l.ctx);
    EXPECT_EQ(count_of(j, "C 06 00 C7"), 0u);   // the first poll failed: no erase
    EXPECT_EQ(j.substr(j.size() - 8), "C 07 00\n");
    std::filesystem::remove(path);
}

TEST(InstrumentFlash, UnplugAndShortReadsStopWithAccessModeOff)
{
    LOADER l("58900.100006");
    const std::string path = write_file("flash-unplug", pattern(600));
    ASSERT_TRUE(l.ctx.FLASH_program_file(path.c_str(), nullptr, nullptr));
    journal(l.ctx);
    ASSERT_EQ(sim().arm_fault(l.unit.text.c_str(), 0x86, USB_SIM_NEVER_COMPLETES, 1), 0);
    EXPECT_FALSE(l.ctx.FLASH_verify_file(path.c_str(), nullptr, true, nullptr));
    EXPECT_NE(host_output().find("short read at offset 0"), std::string::npos);
    const std::string j = journal(l.ctx);
    EXPECT_EQ(j.substr(j.size() - 16), "C 02 00\nC 07 00\n");
    ASSERT_EQ(sim().arm_fault(l.unit.text.c_str(), 0x02, USB_SIM_UNPLUG, 1), 0);
    EXPECT_FALSE(l.ctx.FLASH_program_file(path.c_str(), nullptr, nullptr));
    std::filesystem::remove(path);
}

TEST(InstrumentFlash, EepromWrites)
{
    UNIT unit("58900.100007");
    CV_IO_CONTEXT ctx("58900.100007", 32, RING);
    ASSERT_TRUE(ctx.connect());
    journal(ctx);
    const std::vector<uint8_t> bytes = pattern(40);
    EXPECT_TRUE(ctx.write_eeprom(bytes.data(), 40, 64));
    const std::string j = journal(ctx);
    EXPECT_EQ(count_of(j, "R 217 0040 0020 "), 1u);
    EXPECT_EQ(count_of(j, "R 217 0060 0008 "), 1u);
    EXPECT_FALSE(ctx.write_eeprom(bytes.data(), 40, 65));
    EXPECT_FALSE(ctx.write_eeprom(bytes.data(), 0x4001, 0));
    EXPECT_NE(host_output().find("USBAPI: Bad I2C EEPROM write parameters"), std::string::npos);
}

}  // namespace
