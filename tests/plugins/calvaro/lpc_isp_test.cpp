// The module programmer against the simulated boot loader: both ways into the loader, the flash
// equal to the HEX image, verify catching a flash fault, HEX checks before any byte is sent.
#include <gtest/gtest.h>

#include "calvaro/intref/isp_hex_image.h"
#include "calvaro/intref/lpc_isp.h"
#include "hex_writer.h"
#include "lpc_boot_loader.h"
#include "platform/sys/fifo_guard.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> firmware(size_t n)
{
    std::vector<uint8_t> bytes(n);
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

struct LINK {
    LPC_BOOT_LOADER module;
    size_t largest_write = 0, bytes_sent = 0;
    std::vector<int> bauds;
    std::vector<std::string> texts;
    bool closed = false;
    std::string pending;

    static LINK& of(void* c) { return *static_cast<LINK*>(c); }
    static LPC_ISP_CALLBACKS callbacks()
    {
        LPC_ISP_CALLBACKS cb{};
        cb.progress_text = [](void* c, int, const char* t) { of(c).texts.push_back(t); };
        cb.exception = [](void*, unsigned) {};
        cb.progress_tick = [](void*) { return 1; };
        cb.ignore = [] {};
        cb.set_baud = [](void* c, int, int baud) {
            of(c).bauds.push_back(baud);
            return true;
        };
        cb.flush = [](void* c) { of(c).module.take_output(); };
        cb.write = [](void* c, int, const void* bytes, size_t n, size_t* written) {
            LINK& l = of(c);
            l.largest_write = std::max(l.largest_write, n);
            l.bytes_sent += n;
            l.module.receive(std::string(static_cast<const char*>(bytes), n));
            *written = n;
            return 1;
        };
        cb.read = [](void* c, int, void* buffer, size_t size, size_t* count) {
            LINK& l = of(c);
            l.pending += l.module.take_output();
            *count = std::min(size, l.pending.size());
            std::copy_n(l.pending.begin(), *count, static_cast<char*>(buffer));
            l.pending.erase(0, *count);
            return true;
        };
        cb.close = [](void* c) { of(c).closed = true; };
        return cb;
    }
    int program(const std::vector<const char*>& args)
    {
        return lpc_isp_program_args(static_cast<int>(args.size()), args.data(), this, callbacks());
    }
};

class LpcIsp : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("lpc_isp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write_file(const std::string& text)
    {
        const std::string path = (dir_ / "77300A_option_IR.hex").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(LpcIsp, ComPortMethodProgramsAndVerifies)
{
    const std::vector<uint8_t> image = firmware(9000);
    const std::string path = write_file(make_hex(0, image));
    LINK link;
    const int r = link.program({"varnex64", "-verify", "-reset", "-send", "syst:isp", "-reopen@230400", path.c_str(),
                                "77300A", "115200", "10000"});
    ASSERT_EQ(r, ISP_OK);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), link.module.flash().begin()));
    EXPECT_EQ(link.module.flash()[image.size()], 0xFF);
    EXPECT_LT(link.largest_write, 256u);
    EXPECT_EQ(link.bauds, (std::vector<int>{115200, 230400}));
    EXPECT_FALSE(link.module.in_loader());  // "-reset" started the new firmware
    EXPECT_TRUE(link.closed);
}

TEST_F(LpcIsp, UsbMethodThroughTheBootLines)
{
    const std::vector<uint8_t> image = firmware(700);
    const std::string path = write_file(make_hex(0x3000, image));
    LINK link;
    for (uint8_t lines : {0, 1, 3, 1, 0})
        link.module.set_lines(lines);
    ASSERT_TRUE(link.module.in_loader());
    ASSERT_EQ(link.program({"varnex64", "-verify", path.c_str(), "77300A", "230400", "10000"}), ISP_OK);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), link.module.flash().begin() + 0x3000));
    EXPECT_EQ(link.module.flash()[0x2FFF], 0xFF);
    for (uint8_t lines : {2, 0})
        link.module.set_lines(lines);
    EXPECT_FALSE(link.module.in_loader());
}

TEST_F(LpcIsp, VerifyCatchesAFlashFault)
{
    const std::string path = write_file(make_hex(0, std::vector<uint8_t>(4096, 0x10)));
    LINK link;
    link.module.stuck_address = 1000;
    EXPECT_EQ(link.program({"varnex64", "-verify", "-send", "syst:isp", path.c_str(), "77300A", "115200", "10000"}),
              ISP_VERIFY_FAILED);
    LINK unverified;
    unverified.module.stuck_address = 1000;
    EXPECT_EQ(unverified.program({"varnex64", "-send", "syst:isp", path.c_str(), "77300A", "115200", "10000"}), ISP_OK);
}

TEST_F(LpcIsp, BadFilesFailBeforeAByteIsSent)
{
    std::string good = make_hex(0, firmware(64));
    std::string bad_sum = good;
    bad_sum[bad_sum.find("\r\n", 20) - 1] ^= 1;  // the first data record's checksum
    const struct {
        std::string text;
        int result;
    } cases[] = {
        {bad_sum, ISP_BAD_HEX},
        {good.substr(0, good.rfind(":00000001")), ISP_BAD_HEX},   // no end record
        {good + ":0400000012345678E4\r\n", ISP_BAD_HEX},          // data after the end
        {":020000040000FA\r\n:0100000000FF\r\n:0100000000FF\r\n:00000001FF\r\n", ISP_BAD_HEX},  // twice
        {"garbage\n", ISP_BAD_HEX},
    };
    for (const auto& c : cases) {
        const std::string path = write_file(c.text);
        LINK link;
        EXPECT_EQ(link.program({"varnex64", "-send", "syst:isp", path.c_str(), "77300A", "115200", "10000"}), c.result);
        EXPECT_EQ(link.bytes_sent, 0u);
        EXPECT_TRUE(link.bauds.empty());
    }
    LINK missing;
    EXPECT_EQ(missing.program({"varnex64", (dir_ / "none.hex").c_str(), "77300A", "115200", "10000"}),
              ISP_FILE_UNREADABLE);
    EXPECT_EQ(missing.program({"varnex64", "-verify", "x.hex", "77300A"}), ISP_BAD_ARGUMENTS);
    EXPECT_EQ(missing.bytes_sent, 0u);
    // A FIFO or a folder is refused at once, named.
    FifoGuard fifo("77300A_option_IR.hex");
    for (const auto& [path, what] : fifo.refused_paths()) {
        LINK link;
        int result = 0;
        EXPECT_TRUE(fifo.returns_in_time(
            [&] { result = link.program({"varnex64", path.c_str(), "77300A", "115200", "10000"}); }))
            << path;
        EXPECT_EQ(result, ISP_FILE_UNREADABLE);
        ASSERT_FALSE(link.texts.empty());
        EXPECT_EQ(link.texts.back(), "Cannot read " + path + ": " + what + "\n");
        EXPECT_EQ(link.bytes_sent, 0u);
    }
}

TEST_F(LpcIsp, SilentLoaderGivesNoSync)
{
    const std::string path = write_file(make_hex(0, firmware(16)));
    LINK link;
    link.module.silent = true;
    EXPECT_EQ(link.program({"varnex64", path.c_str(), "77300A", "115200", "10000"}), ISP_NO_SYNC);
}

TEST(IspHex, GapsAreErasedFlash)
{
    ISP_HEX_IMAGE image;
    std::string error;
    ASSERT_TRUE(isp_read_hex(":0100100001EE\n:0100120002EB\n:00000001FF\n", image, error)) << error;
    EXPECT_EQ(image.base, 0x10u);
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{1, 0xFF, 2}));
    EXPECT_FALSE(isp_read_hex(":00000001FF\n", image, error));
    EXPECT_NE(error.find("Line 1"), std::string::npos);
}
