// Helpers of the image file tests: images of known pixels, scratch folders, whole files, and
// the LZW code stream of a GIF file listed code by code.
#pragma once

#include "render/image/pixel_image.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

inline PIXEL_IMAGE filled_image(int width, int height, uint32_t argb)
{
    PIXEL_IMAGE image{width, height, {}};
    image.argb.assign(static_cast<size_t>(width) * height, argb);
    return image;
}

class ImageFolder {
public:
    ImageFolder()
    {
        static int counter = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("image_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(folder);
    }
    ~ImageFolder() { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

inline std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void put_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One code of an image's LZW data with the width it was read at.
struct LzwCode {
    int code;
    int width;
};

// The image data of the first image of a single-image GIF file with a global table and no local
// table: the code size, the sizes of the data sub-blocks and every code up to the end code. The
// widths follow the decoder's rule: one more entry per code after the first since a clear, and
// one more bit when the entries reach the width's limit, up to 12.
struct LzwStream {
    int code_size = 0;
    std::vector<int> sub_blocks;
    std::vector<LzwCode> codes;
    bool ended = false;   // the end code was read
};

inline LzwStream lzw_stream_of(const std::vector<uint8_t>& gif)
{
    LzwStream stream;
    size_t pos = 13;
    if (gif.size() > 10 && (gif[10] & 0x80))
        pos += 3u << ((gif[10] & 7) + 1);
    pos += 10;   // ',' and the image descriptor
    if (pos >= gif.size())
        return stream;
    stream.code_size = gif[pos++];
    std::vector<uint8_t> data;
    while (pos < gif.size() && gif[pos] != 0) {
        const int size = gif[pos++];
        stream.sub_blocks.push_back(size);
        for (int i = 0; i < size && pos < gif.size(); ++i)
            data.push_back(gif[pos++]);
    }
    const int clear = 1 << stream.code_size;
    int width = stream.code_size + 1;
    int next_free = clear + 2;
    bool first = true;
    size_t bit = 0;
    while (bit + width <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        stream.codes.push_back({code, width});
        if (code == clear + 1) {
            stream.ended = true;
            break;
        }
        if (code == clear) {
            width = stream.code_size + 1;
            next_free = clear + 2;
            first = true;
            continue;
        }
        if (!first && next_free < 4096) {
            ++next_free;
            if (next_free == (1 << width) && width < 12)
                ++width;
        }
        first = false;
    }
    return stream;
}
