// The GIF writer with its LZW encoder: codes grow from the minimum code size + 1 bits up to 12,
// the string table is an open-addressing hash of 8,192 entries, and a full table (4,095) is
// cleared with a clear code.
#include "render/image/gif_model.h"

#include "core/safe_file.h"

#include <algorithm>

namespace {

constexpr int MAX_CODE = 4095;
constexpr int FLUSH_CODE = 4096;
constexpr int NO_PREFIX = 4097;
constexpr int HASH_SIZE = 8192;
constexpr uint32_t EMPTY_FROM = 0xFFFFF000u;
constexpr uint8_t WHITE_FROM = 248;

class LZW_ENCODER {
public:
    LZW_ENCODER(int min_code_size, std::vector<uint8_t>& out) : out(out)
    {
        code_size = std::max(min_code_size, 2);
        clear_code = 1 << code_size;
        end_code = clear_code + 1;
        out.push_back(static_cast<uint8_t>(code_size));
        reset_table();
        write_code(clear_code);
    }

    void encode(uint8_t byte)
    {
        if (prefix == NO_PREFIX) {
            prefix = byte;
            return;
        }
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | byte;
        uint32_t slot = (key ^ (key >> 12)) & (HASH_SIZE - 1);
        while (hash[slot] < EMPTY_FROM && (hash[slot] >> 12) != key)
            slot = (slot + 1) & (HASH_SIZE - 1);
        if (hash[slot] < EMPTY_FROM) {
            prefix = static_cast<int>(hash[slot] & 0xFFF);
            return;
        }
        write_code(prefix);
        if (next_free < MAX_CODE) {
            hash[slot] = (key << 12) | static_cast<uint32_t>(next_free);
            ++next_free;
        } else {
            write_code(clear_code);
            reset_table();
        }
        prefix = byte;
    }

    void finish()
    {
        if (prefix != NO_PREFIX)
            write_code(prefix);
        write_code(end_code);
        write_code(FLUSH_CODE);
    }

private:
    void reset_table()
    {
        width = code_size + 1;
        limit = 1 << width;
        next_free = clear_code + 2;
        std::fill(std::begin(hash), std::end(hash), 0xFFFFFFFFu);
    }

    void emit_byte(uint8_t byte)
    {
        if (block_length == 255) {
            out.push_back(255);
            out.insert(out.end(), block, block + 255);
            block_length = 0;
        }
        block[block_length++] = byte;
    }

    void write_code(int code)
    {
        if (done)
            return;
        if (code == FLUSH_CODE) {
            while (bit_count > 0) {
                emit_byte(static_cast<uint8_t>(bits));
                bits >>= 8;
                bit_count = std::max(bit_count - 8, 0);
            }
            if (block_length > 0) {
                out.push_back(static_cast<uint8_t>(block_length));
                out.insert(out.end(), block, block + block_length);
                block_length = 0;
            }
            out.push_back(0);
            done = true;
            return;
        }
        bits |= static_cast<uint32_t>(code) << bit_count;
        bit_count += width;
        while (bit_count >= 8) {
            emit_byte(static_cast<uint8_t>(bits));
            bits >>= 8;
            bit_count -= 8;
        }
        if (next_free >= limit && code <= MAX_CODE) {
            ++width;
            limit <<= 1;
        }
    }

    std::vector<uint8_t>& out;
    int code_size = 0;
    int clear_code = 0;
    int end_code = 0;
    int next_free = 0;
    int width = 0;
    int limit = 0;
    int prefix = NO_PREFIX;
    uint32_t bits = 0;
    int bit_count = 0;
    uint8_t block[255] = {};
    int block_length = 0;
    bool done = false;
    uint32_t hash[HASH_SIZE] = {};
};

void put_table(std::vector<uint8_t>& out, const std::vector<PALETTE_COLOUR>& colours, int bits)
{
    const size_t entries = size_t(1) << bits;
    for (size_t i = 0; i < entries; ++i) {
        const PALETTE_COLOUR c = i < colours.size() ? colours[i] : PALETTE_COLOUR{};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
}

}  // namespace

std::vector<int> gif_row_order(int height, bool interlace)
{
    std::vector<int> rows;
    rows.reserve(std::max(height, 0));
    if (!interlace) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr int starts[] = {0, 4, 2, 1};
    constexpr int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

void gif_encode_image_data(const GIF_BLOCK& image, std::vector<uint8_t>& out)
{
    // The encoder holds a 32 KB table: kept off the stack.
    auto encoder = std::make_unique<LZW_ENCODER>(image.min_code_size, out);
    const size_t width = static_cast<size_t>(std::max(image.width, 0));
    for (int y : gif_row_order(image.height, image.interlace)) {
        const size_t start = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width && start + x < image.pixels.size(); ++x)
            encoder->encode(image.pixels[start + x]);
    }
    encoder->finish();
}

std::vector<uint8_t> gif_encode(const GIF_MODEL& model)
{
    std::vector<uint8_t> out(model.signature.begin(), model.signature.end());
    out.resize(6, 0);
    put_u16(out, model.width);
    put_u16(out, model.height);
    out.push_back(static_cast<uint8_t>((model.global_table << 7) | (((model.colour_resolution - 1) & 7) << 4) |
                                       (model.sort << 3) | ((model.table_bits - 1) & 7)));
    out.push_back(static_cast<uint8_t>(model.background));
    out.push_back(static_cast<uint8_t>(model.aspect));
    if (model.global_table)
        put_table(out, model.global_colours, model.table_bits);
    for (const GIF_BLOCK& block : model.blocks) {
        out.push_back(static_cast<uint8_t>(block.separator));
        if (block.separator == ',') {
            put_u16(out, block.left);
            put_u16(out, block.top);
            put_u16(out, block.width);
            put_u16(out, block.height);
            out.push_back(static_cast<uint8_t>((block.local_table << 7) | (block.interlace << 6) | (block.sort << 5) |
                                               (block.local_table ? (block.local_table_bits - 1) & 7 : 0)));
            if (block.local_table)
                put_table(out, block.local_colours, block.local_table_bits);
            gif_encode_image_data(block, out);
        } else {
            out.push_back(static_cast<uint8_t>(block.function_code));
            for (const std::vector<uint8_t>& sub : block.sub_blocks) {
                out.push_back(static_cast<uint8_t>(sub.size()));
                out.insert(out.end(), sub.begin(), sub.begin() + std::min<size_t>(sub.size(), 255));
            }
            out.push_back(0);
        }
    }
    out.push_back(';');
    return out;
}

bool gif_save_file(const char* path, const GIF_MODEL& model)
{
    const std::vector<uint8_t> bytes = gif_encode(model);
    return save_bytes_safely(path, bytes.data(), bytes.size());
}

GIF_MODEL gif_model_of(const INDEXED_IMAGE& image)
{
    GIF_MODEL model;
    model.width = image.width;
    model.height = image.height;
    model.global_table = true;
    model.colour_resolution = 8;
    model.table_bits = 8;
    for (const PALETTE_COLOUR& c : image.palette) {
        const bool white = c.r >= WHITE_FROM && c.g >= WHITE_FROM && c.b >= WHITE_FROM;
        model.global_colours.push_back(white ? PALETTE_COLOUR{255, 255, 255} : c);
    }
    GIF_BLOCK block;
    block.width = image.width;
    block.height = image.height;
    block.min_code_size = 8;
    block.pixels = image.indices;
    model.blocks.push_back(std::move(block));
    return model;
}
