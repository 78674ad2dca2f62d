// The GIF reader with its LZW decoder. Every byte read past the end of the data reads as 0, which
// ends sub-block chains and the block list, so damaged files end early instead of overrunning.
#include "render/image/gif_model.h"

#include "platform/sys/regular_file.h"

namespace {

constexpr int MAX_CODES = 4096;
constexpr int PREFIX_TABLE = 4098;

class BYTE_READER {
public:
    BYTE_READER(const uint8_t* data, size_t length) : data(data), length(length) {}
    uint8_t byte() { return pos < length ? data[pos++] : (pos++, 0); }
    unsigned word()
    {
        const unsigned low = byte();
        return low | (byte() << 8);
    }
    bool at_end() const { return pos >= length; }
    void skip(size_t count) { pos += count; }

private:
    const uint8_t* data;
    size_t length;
    size_t pos = 0;
};

std::vector<PALETTE_COLOUR> read_table(BYTE_READER& in, int bits)
{
    std::vector<PALETTE_COLOUR> colours(size_t(1) << bits);
    for (PALETTE_COLOUR& c : colours) {
        c.r = in.byte();
        c.g = in.byte();
        c.b = in.byte();
    }
    return colours;
}

// The codes of one image's data sub-blocks, least significant bit first.
class CODE_READER {
public:
    explicit CODE_READER(BYTE_READER& in) : in(in) {}

    // -1 when the sub-blocks end before the code does.
    int read(int width)
    {
        while (bit_count < width) {
            if (block_left == 0) {
                if (ended)
                    return -1;
                block_left = in.byte();
                if (block_left == 0) {
                    ended = true;
                    return -1;
                }
            }
            bits |= static_cast<uint32_t>(in.byte()) << bit_count;
            bit_count += 8;
            --block_left;
        }
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bit_count -= width;
        return code;
    }

    // Skips what is left of the image's sub-blocks, up to their terminator.
    void skip_rest()
    {
        if (ended)
            return;
        in.skip(block_left);
        block_left = 0;
        while (!in.at_end()) {
            const int size = in.byte();
            if (size == 0)
                break;
            in.skip(size);
        }
        ended = true;
    }

private:
    BYTE_READER& in;
    uint32_t bits = 0;
    int bit_count = 0;
    int block_left = 0;
    bool ended = false;
};

// Decodes the image's LZW data into its pixels (already sized, zero-filled) in storage order.
void decode_image_data(BYTE_READER& in, GIF_BLOCK& image)
{
    const int code_size = std::min<int>(std::max<int>(in.byte(), 2), 11);
    image.min_code_size = code_size;
    const int clear = 1 << code_size;
    const int end = clear + 1;
    std::vector<uint16_t> prefix(PREFIX_TABLE);
    std::vector<uint8_t> suffix(PREFIX_TABLE);
    std::vector<uint8_t> stack;
    stack.reserve(MAX_CODES);

    const std::vector<int> rows = gif_row_order(image.height, image.interlace);
    const size_t total = image.pixels.size();
    size_t written = 0;
    auto put = [&](uint8_t value) {
        const size_t row = written / image.width;
        const size_t column = written % image.width;
        image.pixels[static_cast<size_t>(rows[row]) * image.width + column] = value;
        ++written;
    };

    CODE_READER codes(in);
    int width = code_size + 1;
    int next_free = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    while (written < total) {
        const int code = codes.read(width);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            width = code_size + 1;
            next_free = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear)
                break;
            first = static_cast<uint8_t>(code);
            put(first);
            previous = code;
            continue;
        }
        if (code > next_free || (code == next_free && next_free >= MAX_CODES))
            break;
        int walk = code;
        stack.clear();
        if (code == next_free) {
            stack.push_back(first);
            walk = previous;
        }
        while (walk > clear && stack.size() < MAX_CODES) {
            stack.push_back(suffix[walk]);
            walk = prefix[walk];
        }
        if (walk >= clear)
            break;
        first = static_cast<uint8_t>(walk);
        stack.push_back(first);
        for (auto it = stack.rbegin(); it != stack.rend() && written < total; ++it)
            put(*it);
        if (next_free < MAX_CODES) {
            prefix[next_free] = static_cast<uint16_t>(previous);
            suffix[next_free] = first;
            ++next_free;
            if (next_free == (1 << width) && width < 12)
                ++width;
        }
        previous = code;
    }
    codes.skip_rest();
}

}  // namespace

std::unique_ptr<GIF_MODEL> gif_decode(const uint8_t* data, size_t length, bool first_image_only)
{
    if (data == nullptr || length < 3 || data[0] != 'G' || data[1] != 'I' || data[2] != 'F')
        return nullptr;
    BYTE_READER in(data, length);
    auto model = std::make_unique<GIF_MODEL>();
    model->signature.clear();
    for (int i = 0; i < 6; ++i)
        model->signature.push_back(static_cast<char>(in.byte()));
    model->width = static_cast<int>(in.word());
    model->height = static_cast<int>(in.word());
    const uint8_t packed = in.byte();
    model->global_table = packed & 0x80;
    model->colour_resolution = ((packed >> 4) & 7) + 1;
    model->sort = packed & 0x08;
    model->table_bits = (packed & 7) + 1;
    model->background = in.byte();
    model->aspect = in.byte();
    if (model->global_table)
        model->global_colours = read_table(in, model->table_bits);

    for (;;) {
        const uint8_t separator = in.byte();
        if (separator == ',') {
            GIF_BLOCK block;
            block.separator = ',';
            block.left = static_cast<int>(in.word());
            block.top = static_cast<int>(in.word());
            block.width = static_cast<int>(in.word());
            block.height = static_cast<int>(in.word());
            const uint8_t flags = in.byte();
            block.local_table = flags & 0x80;
            block.interlace = flags & 0x40;
            block.sort = flags & 0x20;
            if (block.local_table) {
                block.local_table_bits = (flags & 7) + 1;
                block.local_colours = read_table(in, block.local_table_bits);
            }
            const size_t pixels = static_cast<size_t>(block.width) * block.height;
            if (pixels > GIF_MAX_PIXELS)
                return nullptr;
            block.pixels.assign(pixels, 0);
            decode_image_data(in, block);
            model->blocks.push_back(std::move(block));
            if (first_image_only)
                break;
        } else if (separator == '!') {
            GIF_BLOCK block;
            block.separator = '!';
            block.function_code = in.byte();
            for (int size = in.byte(); size != 0; size = in.byte()) {
                std::vector<uint8_t> sub(size);
                for (uint8_t& b : sub)
                    b = in.byte();
                block.sub_blocks.push_back(std::move(sub));
            }
            model->blocks.push_back(std::move(block));
        } else {
            break;
        }
    }
    return model;
}

std::unique_ptr<GIF_MODEL> gif_load_file(const char* path, bool first_image_only)
{
    std::vector<uint8_t> bytes;
    READ_OPENING opening;
    if (!read_regular_file(path, bytes, opening))
        return nullptr;
    return gif_decode(bytes.data(), bytes.size(), first_image_only);
}
