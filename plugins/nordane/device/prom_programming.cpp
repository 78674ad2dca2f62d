// FPGA configuration and the SPI PROM behind the bootstrap design's bridge. Bridge packets on the
// bulk OUT endpoint: select [02 01], deselect [02 00], shift out [06 n-1 bytes...], read [05]
// (512 bytes shifted in come back on the bulk IN endpoint), delay [01 32].
#include "nordane/device/usb_device.h"

#include "nordane/host/host_binding.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t SYNC_WORDS[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
constexpr int BITFILE_CHUNK = 2048;
constexpr int DONE_POLLS = 50;
constexpr int DONE_POLL_MS = 100;
constexpr int64_t FLASH_POLL_MS = 15000;
constexpr int PAGE = 256;
constexpr int READ_BLOCK = 512;
constexpr int WAKE_DELAYS = 30;

enum PROM_COMMAND : uint8_t {
    PROM_WRITE_STATUS = 0x01,
    PROM_PAGE_PROGRAM = 0x02,
    PROM_READ = 0x03,
    PROM_READ_STATUS = 0x05,
    PROM_WRITE_ENABLE = 0x06,
    PROM_RELEASE = 0xAB,
    PROM_ERASE = 0xC7,
};

}  // namespace

int USBDEVICE::download_bitfile(const uint8_t* data, int64_t length, USB_PROGRESS_FN progress)
{
    const uint8_t* end = data + length;
    const uint8_t* start = std::search(data, end, std::begin(SYNC_WORDS), std::end(SYNC_WORDS));
    if (start == end) {
        printf(USB_ERROR_LEVEL, "XEM3005: Couldn't find sync word");
        return 0;
    }
    int32_t none = 0;
    vendor_request(0xD0, false, 0, nullptr, none);
    const int64_t total = end - start;
    for (const uint8_t* at = start; at < end; at += BITFILE_CHUNK) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(BITFILE_CHUNK, end - at));
        int32_t n = want;
        if (!vendor_request(0xD2, false, 0, const_cast<uint8_t*>(at), n) || n != want) {
            printf(USB_ERROR_LEVEL, "XEM3005: Bitfile write failure: len=%d, xferred=%d", want, n);
            return 0;
        }
        const int64_t done = at + want - start;
        if ((progress && !progress(total, done)) || !continue_query(total, done)) {
            printf(USB_PROGRESS_LEVEL, "Aborted");
            return 0;
        }
    }
    for (int i = 0; i < DONE_POLLS; ++i) {
        nordane_host.sleep_ms(DONE_POLL_MS);
        uint8_t status[6];
        if (!read_status(status))
            return 0;
        if (status[1])
            return 1;
    }
    // The design never started: a failure, not a configured instrument.
    printf(USB_ERROR_LEVEL, "XEM3005: FPGA configuration failed (DONE not set after %d ms)", DONE_POLLS * DONE_POLL_MS);
    return 0;
}

int USBDEVICE::download_bitfile_file(const char* file, USB_PROGRESS_FN progress)
{
    std::vector<uint8_t> data;
    READ_OPENING opening;
    if (!read_regular_file(file, data, opening)) {
        if (opening.opened)
            printf(USB_ERROR_LEVEL, "XEM3005: Couldn't read %s", file);
        else
            printf(USB_ERROR_LEVEL, "XEM3005: Couldn't open %s%s", file, opening.refusal_tail().c_str());
        return 0;
    }
    return download_bitfile(data.data(), static_cast<int64_t>(data.size()), progress);
}

bool USBDEVICE::bridge(std::initializer_list<uint8_t> bytes)
{
    return bulk_write(bytes.begin(), static_cast<int32_t>(bytes.size()));
}

bool USBDEVICE::shift_out(const uint8_t* bytes, int count)
{
    uint8_t packet[2 + PAGE];
    packet[0] = 0x06;
    packet[1] = static_cast<uint8_t>(count - 1);
    std::copy(bytes, bytes + count, packet + 2);
    return bulk_write(packet, 2 + count);
}

bool USBDEVICE::prom_command(std::initializer_list<uint8_t> bytes)
{
    return bridge({0x02, 0x01}) && shift_out(bytes.begin(), static_cast<int>(bytes.size())) && bridge({0x02, 0x00});
}

bool USBDEVICE::read_block(uint8_t* block, int32_t& got)
{
    got = 0;
    CCyUSBEndPoint* in = device ? device->endpoint(3) : nullptr;
    if (!in || !bridge({0x05}))
        return false;
    got = READ_BLOCK;
    return in->transfer(block, got);
}

void USBDEVICE::wake_prom()
{
    prom_command({PROM_RELEASE});
    for (int i = 0; i < WAKE_DELAYS; ++i)
        bridge({0x01, 0x32});
}

int USBDEVICE::FLASH_poll()
{
    const int64_t start = nordane_host.now_ms();
    while (nordane_host.now_ms() - start < FLASH_POLL_MS) {
        bridge({0x02, 0x01});
        const uint8_t command = PROM_READ_STATUS;
        shift_out(&command, 1);
        uint8_t block[READ_BLOCK];
        int32_t got = 0;
        read_block(block, got);
        const uint8_t status = got > 0 ? block[got - 1] : 0xFF;
        bridge({0x02, 0x00});
        if (!(status & 1))
            return 1;
    }
    printf(USB_ERROR_LEVEL, "\nFLASH_poll() timed out after %d ms", static_cast<int>(FLASH_POLL_MS));
    return 0;
}

bool USBDEVICE::read_prom_file(const char* file, std::vector<uint8_t>& data)
{
    READ_OPENING opening;
    if (!read_regular_file(file, data, opening, PROM_SIZE + 1)) {
        printf(USB_ERROR_LEVEL, "XEM3005: Couldn't read %s%s", file, opening.refusal_tail().c_str());
        return false;
    }
    return true;
}

bool USBDEVICE::read_prom_image(const char* file, std::vector<uint8_t>& data)
{
    if (!read_prom_file(file, data))
        return false;
    if (data.size() > static_cast<size_t>(PROM_SIZE)) {
        printf(USB_ERROR_LEVEL, "XEM3005: %s is larger than the %d-byte SPI PROM", file, PROM_SIZE);
        return false;
    }
    if (std::search(data.begin(), data.end(), std::begin(SYNC_WORDS), std::end(SYNC_WORDS)) == data.end()) {
        printf(USB_ERROR_LEVEL, "XEM3005: Couldn't find sync word in %s", file);
        return false;
    }
    return true;
}

int USBDEVICE::program_flash(const char* file, USB_PROGRESS_FN progress)
{
    std::vector<uint8_t> data;
    if (!read_prom_image(file, data))
        return 0;
    const int length = static_cast<int>(data.size());
    wake_prom();
    prom_command({PROM_WRITE_ENABLE});
    prom_command({PROM_WRITE_STATUS, 0x00});
    if (!FLASH_poll())
        return 0;
    prom_command({PROM_WRITE_ENABLE});
    prom_command({PROM_ERASE});
    printf(USB_PROGRESS_LEVEL, "Erasing flash memory . . . ");
    if (!FLASH_poll())
        return 0;
    data.resize((data.size() + PAGE - 1) / PAGE * PAGE, 0xFF);
    for (int offset = 0; offset < length; offset += PAGE) {
        if ((progress && !progress(length, offset)) || !continue_query(length, offset)) {
            printf(USB_PROGRESS_LEVEL, "Aborted");
            return 0;
        }
        const int page = offset / PAGE;
        prom_command({PROM_WRITE_ENABLE});
        bridge({0x02, 0x01});
        const uint8_t head[4] = {PROM_PAGE_PROGRAM, static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), 0};
        shift_out(head, 4);
        shift_out(data.data() + offset, PAGE);
        bridge({0x02, 0x00});
        if (!FLASH_poll())
            return 0;
    }
    printf(USB_RESULT, "%d bytes from %s written to SPI PROM", length, file);
    return 1;
}

int USBDEVICE::verify_flash(const char* file, USB_PROGRESS_FN progress)
{
    std::vector<uint8_t> data;
    if (!read_prom_file(file, data))
        return 0;
    const int length = static_cast<int>(std::min<size_t>(data.size(), PROM_SIZE));
    wake_prom();
    bridge({0x02, 0x01});
    const uint8_t head[4] = {PROM_READ, 0, 0, 0};
    shift_out(head, 4);
    for (int offset = 0; offset < PROM_SIZE; offset += READ_BLOCK) {
        if ((progress && !progress(length, offset)) || !continue_query(length, offset)) {
            bridge({0x02, 0x00});
            printf(USB_PROGRESS_LEVEL, "Aborted");
            return 0;
        }
        uint8_t block[READ_BLOCK];
        int32_t got = 0;
        read_block(block, got);
        for (int i = 0; i < READ_BLOCK && offset + i < length; ++i) {
            const uint8_t found = i < got ? block[i] : 0xFF;
            if (found != data[offset + i]) {
                bridge({0x02, 0x00});
                printf(USB_ERROR_LEVEL, "XEM3005: Flash verification failed at offset %d (%.02X found, expected %.02X)\n\a",
                       offset + i, found, data[offset + i]);
                return 0;
            }
        }
    }
    bridge({0x02, 0x00});
    printf(USB_RESULT, "%d bytes verified OK against %s  ", length, file);
    return 1;
}
