// Loading the FPGA from the host, waiting for its configuration, and the configuration flash as
// the loader design reaches it; the USB controller's EEPROM.
#include "calvaro/device/usb_device.h"

#include "platform/sys/clocks.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int CONFIG_CHUNK = 2048;
constexpr int FLASH_PAGE = 256;
constexpr int FLASH_BLOCK = 512;
constexpr uint32_t MAX_VERIFY_BYTES = 0x1000000;
constexpr int64_t FLASH_POLL_LIMIT_MS = 360000;
constexpr uint32_t MAX_EEPROM_BYTES = 0x4000;
constexpr int EEPROM_CHUNK = 32;

enum LOADER_COMMAND : uint8_t { PAUSE = 1, CHIP_SELECT = 2, ENTRY_TOGGLE = 3, CLOCK_OUT = 5, SHIFT = 6, ACCESS = 7 };
enum FLASH_OP : uint8_t { WAKE = 0xAB, WRITE_ENABLE = 0x06, WRITE_STATUS = 0x01, CHIP_ERASE = 0xC7, READ_STATUS = 0x05,
                          PAGE_PROGRAM = 0x02, READ = 0x03 };

uint8_t bit_reversed(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Up to limit bytes of a regular file, and its whole size; false when it cannot be read, with
// refusal_tail() of opening then ending the message that says so.
bool read_file(const char* path, uint32_t limit, std::vector<uint8_t>& bytes, uint64_t& size, READ_OPENING& opening)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(open_regular_stream(path, opening), std::fclose);
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    bytes.assign(std::min<uint64_t>(size, limit), 0);
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

}  // namespace

bool USBDEVICE::offer_progress(CV_PROGRESS callback, int64_t total, int64_t done, void* user, int chunk)
{
    if (callback && !callback(total, done, user, chunk))
        return false;
    return progress(total, done, user);
}

bool USBDEVICE::FPGA_configure_image(const uint8_t* image, uint32_t length, CV_PROGRESS callback, void* user)
{
    if (length > MAX_FLASH_IMAGE) {
        printf(CV_FAILURE, "USBAPI: FPGA image of %u bytes exceeds %u bytes", length, MAX_FLASH_IMAGE);
        return false;
    }
    std::vector<uint8_t> work(image, image + length);
    for (uint8_t& b : work)
        b = bit_reversed(b);
    vendor_request(218, 0, 0);
    for (uint32_t done = 0; done < length;) {
        const int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(CONFIG_CHUNK, length - done));
        int32_t moved = chunk;
        if (!vendor_request(210, false, 0, 0, work.data() + done, moved)) {
            printf(CV_FAILURE, "USBAPI: Bitfile write failure: len=%d, xferred=%d", chunk, moved);
            return false;
        }
        done += static_cast<uint32_t>(chunk);
        if (!offer_progress(callback, length, done, user, chunk)) {
            printf(CV_STATUS, "Aborted");
            return false;
        }
    }
    vendor_request(219, 0, 0);
    return true;
}

bool USBDEVICE::FPGA_wait_for_configuration(int milliseconds)
{
    for (int round = 0; round < milliseconds / 10 + 1; ++round) {
        cv_sleep_ms(10);
        uint8_t status[8] = {};
        int32_t length = 8;
        vendor_request(209, true, 0, 0, status, length);
        if (status[0] && status[1])
            return true;
    }
    return false;
}

bool USBDEVICE::loader_select(bool on)
{
    return write_command(CHIP_SELECT, on ? 1 : 0);
}

bool USBDEVICE::loader_shift(const uint8_t* bytes, int count)
{
    uint8_t command[2 + FLASH_PAGE];
    command[0] = SHIFT;
    command[1] = static_cast<uint8_t>(count - 1);
    std::copy_n(bytes, count, command + 2);
    return write_command(command, 2 + count);
}

bool USBDEVICE::loader_instruction(uint8_t instruction)
{
    return loader_select(true) && loader_shift(&instruction, 1) && loader_select(false);
}

void USBDEVICE::loader_enter()
{
    write_command(ACCESS, 1);
    for (int i = 0; i < 8; ++i) {
        write_command(ENTRY_TOGGLE, 0);
        write_command(ENTRY_TOGGLE, 1);
    }
    loader_instruction(WAKE);
    for (int i = 0; i < 30; ++i)
        write_command(PAUSE, 0x32);
}

bool USBDEVICE::loader_read_block(uint8_t* block)
{
    const uint8_t clock_out = CLOCK_OUT;
    int32_t length = FLASH_BLOCK;
    return write_command(&clock_out, 1) && read_data(block, length);
}

bool USBDEVICE::FLASH_poll()
{
    const int64_t start = monotonic_ms();
    while (monotonic_ms() - start < FLASH_POLL_LIMIT_MS) {
        const uint8_t op = READ_STATUS;
        uint8_t block[FLASH_BLOCK];
        std::fill(std::begin(block), std::end(block), 0xFF);
        loader_select(true);
        loader_shift(&op, 1);
        const uint8_t clock_out = CLOCK_OUT;
        write_command(&clock_out, 1);
        int32_t length = FLASH_BLOCK;
        read_data(block, length);
        loader_select(false);
        const uint8_t status = length > 0 ? block[length - 1] : 0xFF;
        if (!(status & 1))
            return true;
    }
    printf(CV_FAILURE, "\nFLASH_poll() timed out after %d ms", static_cast<int>(FLASH_POLL_LIMIT_MS));
    ++errors;
    return false;
}

bool USBDEVICE::FLASH_program_file(const char* path, CV_PROGRESS callback, void* user)
{
    std::vector<uint8_t> image;
    uint64_t size = 0;
    READ_OPENING opening;
    if (!read_file(path, MAX_FLASH_IMAGE, image, size, opening)) {
        printf(CV_FAILURE, "USBAPI: Couldn't read %s%s", path, opening.refusal_tail().c_str());
        ++errors;
        return false;
    }
    if (size == 0 || size > MAX_FLASH_IMAGE) {
        printf(CV_FAILURE, "USBAPI: %s holds %llu bytes; a flash image holds 1 to %u bytes", path,
               static_cast<unsigned long long>(size), MAX_FLASH_IMAGE);
        ++errors;
        return false;
    }
    const int length = static_cast<int>(size);
    image.resize((image.size() + FLASH_PAGE - 1) / FLASH_PAGE * FLASH_PAGE, 0);
    loader_enter();
    auto finish = [&](bool result) {
        write_command(ACCESS, 0);
        return result;
    };
    if (!loader_instruction(WRITE_ENABLE))
        return finish(false);
    const uint8_t clear_status[2] = {WRITE_STATUS, 0};
    if (!loader_select(true) || !loader_shift(clear_status, 2) || !loader_select(false) || !FLASH_poll())
        return finish(false);
    if (!loader_instruction(WRITE_ENABLE) || !loader_instruction(CHIP_ERASE))
        return finish(false);
    printf(CV_STATUS, "Erasing SPI flash PROM (%d-%d seconds) ... ", 50, 150);
    if (!FLASH_poll())
        return finish(false);
    for (int p = 0; FLASH_PAGE * p < length; ++p) {
        if (!offer_progress(callback, length, FLASH_PAGE * p, user, FLASH_PAGE)) {
            printf(CV_STATUS, "Aborted");
            return finish(false);
        }
        uint8_t head[4] = {PAGE_PROGRAM, static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p & 0xFF), 0};
        // One shift carries at most 256 bytes: the instruction and address go first, then the page.
        if (!loader_instruction(WRITE_ENABLE) || !loader_select(true) || !loader_shift(head, 4) ||
            !loader_shift(image.data() + FLASH_PAGE * p, FLASH_PAGE) || !loader_select(false) || !FLASH_poll())
            return finish(false);
    }
    printf(CV_STATUS0, "%d bytes from %s written to SPI flash PROM", length, path);
    return finish(true);
}

bool USBDEVICE::FLASH_verify_file(const char* path, CV_PROGRESS callback, bool no_bell, void* user)
{
    const char bell = no_bell ? '\0' : '\a';
    std::vector<uint8_t> expected;
    uint64_t size = 0;
    READ_OPENING opening;
    if (!read_file(path, MAX_VERIFY_BYTES, expected, size, opening)) {
        printf(CV_FAILURE, "USBAPI: Couldn't read %s%s%c", path, opening.refusal_tail().c_str(), bell);
        ++errors;
        return false;
    }
    const int length = static_cast<int>(expected.size());
    loader_enter();
    auto finish = [&](bool result) {
        loader_select(false);
        write_command(ACCESS, 0);
        return result;
    };
    const uint8_t read_head[4] = {READ, 0, 0, 0};
    loader_select(true);
    loader_shift(read_head, 1);
    for (int i = 1; i < 4; ++i)
        loader_shift(read_head + i, 1);
    int compared = 0;
    for (int block = 0; block < 32768 && compared < length; ++block) {
        if (!offer_progress(callback, length, compared, user, FLASH_BLOCK)) {
            finish(false);
            printf(CV_STATUS, "Aborted");
            return false;
        }
        uint8_t data[FLASH_BLOCK];
        if (!loader_read_block(data)) {
            finish(false);
            printf(CV_FAILURE, "USBAPI: Flash verification failed: short read at offset %d%c", compared, bell);
            return false;
        }
        const int n = std::min(FLASH_BLOCK, length - compared);
        for (int i = 0; i < n; ++i) {
            if (data[i] != expected[static_cast<size_t>(compared + i)]) {
                finish(false);
                printf(CV_FAILURE, "USBAPI: Flash verification failed at offset %d (%.02X found, expected %.02X)%c",
                       compared + i, data[i], expected[static_cast<size_t>(compared + i)], bell);
                ++errors;
                return false;
            }
        }
        compared += n;
    }
    finish(true);
    printf(CV_STATUS0, "SPI flash PROM verified OK against %s (%d bytes)", path, length);
    return true;
}

bool USBDEVICE::write_eeprom(const uint8_t* bytes, uint32_t length, uint32_t address)
{
    if (length > MAX_EEPROM_BYTES || address % EEPROM_CHUNK) {
        printf(CV_FAILURE, "USBAPI: Bad I2C EEPROM write parameters");
        ++errors;
        return false;
    }
    for (uint32_t done = 0; done < length;) {
        int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(EEPROM_CHUNK, length - done));
        const int32_t asked = chunk;
        if (!vendor_request(217, false, static_cast<uint16_t>(address), static_cast<uint16_t>(asked),
                            const_cast<uint8_t*>(bytes + done), chunk)) {
            printf(CV_FAILURE, "USBAPI: I2C EEPROM write failure");
            return false;
        }
        done += static_cast<uint32_t>(chunk);
        address += static_cast<uint32_t>(chunk);
    }
    return true;
}
