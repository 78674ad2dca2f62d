#include "render/image/colour_quantizer.h"

#include <algorithm>

namespace {

enum Axis { RED, GREEN, BLUE };

struct BOX {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;   // lower bounds exclusive, upper inclusive
    int vol = 0;
};

inline int cell(int r, int g, int b) { return (r * QUANTIZER_SIDE + g) * QUANTIZER_SIDE + b; }

// The moments of a box, each from eight corner lookups in the cumulative arrays.
struct MOMENTS {
    double count = 0, r = 0, g = 0, b = 0;
    double squares_over_count() const { return count > 0 ? (r * r + g * g + b * b) / count : 0.0; }
};

template <class T>
double volume(const BOX& c, const std::vector<T>& m)
{
    return static_cast<double>(m[cell(c.r1, c.g1, c.b1)] - m[cell(c.r1, c.g1, c.b0)] - m[cell(c.r1, c.g0, c.b1)] +
                               m[cell(c.r1, c.g0, c.b0)] - m[cell(c.r0, c.g1, c.b1)] + m[cell(c.r0, c.g1, c.b0)] +
                               m[cell(c.r0, c.g0, c.b1)] - m[cell(c.r0, c.g0, c.b0)]);
}

MOMENTS box_moments(const QUANTIZER& q, const BOX& c)
{
    return {volume(c, q.count), volume(c, q.sum_r), volume(c, q.sum_g), volume(c, q.sum_b)};
}

double box_variance(const QUANTIZER& q, const BOX& c)
{
    return volume(c, q.sum_squares) - box_moments(q, c).squares_over_count();
}

// The box cut at position on the axis: the lower part keeps cells up to position.
BOX lower_part(BOX c, Axis axis, int position)
{
    (axis == RED ? c.r1 : axis == GREEN ? c.g1 : c.b1) = position;
    return c;
}

// The best cut on one axis: the score of the two halves and the position, -1 when every cut
// leaves a half without pixels.
double best_cut(const QUANTIZER& q, const BOX& c, Axis axis, const MOMENTS& whole, int* cut)
{
    const int first = (axis == RED ? c.r0 : axis == GREEN ? c.g0 : c.b0) + 1;
    const int last = axis == RED ? c.r1 : axis == GREEN ? c.g1 : c.b1;
    double best = 0.0;
    *cut = -1;
    for (int i = first; i < last; ++i) {
        const MOMENTS low = box_moments(q, lower_part(c, axis, i));
        if (low.count == 0)
            continue;
        const MOMENTS high{whole.count - low.count, whole.r - low.r, whole.g - low.g, whole.b - low.b};
        if (high.count == 0)
            continue;
        const double score = low.squares_over_count() + high.squares_over_count();
        if (score > best) {
            best = score;
            *cut = i;
        }
    }
    return best;
}

bool cut_box(const QUANTIZER& q, BOX& set1, BOX& set2)
{
    const MOMENTS whole = box_moments(q, set1);
    int cut_r, cut_g, cut_b;
    const double max_r = best_cut(q, set1, RED, whole, &cut_r);
    const double max_g = best_cut(q, set1, GREEN, whole, &cut_g);
    const double max_b = best_cut(q, set1, BLUE, whole, &cut_b);
    Axis axis;
    if (max_r >= max_g && max_r >= max_b) {
        axis = RED;
        if (cut_r < 0)
            return false;
    } else if (max_g >= max_r && max_g >= max_b) {
        axis = GREEN;
    } else {
        axis = BLUE;
    }
    set2 = set1;
    switch (axis) {
    case RED:
        set2.r0 = set1.r1 = cut_r;
        break;
    case GREEN:
        set2.g0 = set1.g1 = cut_g;
        break;
    case BLUE:
        set2.b0 = set1.b1 = cut_b;
        break;
    }
    set1.vol = (set1.r1 - set1.r0) * (set1.g1 - set1.g0) * (set1.b1 - set1.b0);
    set2.vol = (set2.r1 - set2.r0) * (set2.g1 - set2.g0) * (set2.b1 - set2.b0);
    return true;
}

template <class T>
void accumulate(std::vector<T>& m)
{
    for (int r = 1; r < QUANTIZER_SIDE; ++r) {
        std::vector<T> area(QUANTIZER_SIDE);
        for (int g = 1; g < QUANTIZER_SIDE; ++g) {
            T line = 0;
            for (int b = 1; b < QUANTIZER_SIDE; ++b) {
                line += m[cell(r, g, b)];
                area[b] += line;
                m[cell(r, g, b)] = m[cell(r - 1, g, b)] + area[b];
            }
        }
    }
}

int squared_distance(const PALETTE_COLOUR& c, int r, int g, int b)
{
    const int dr = c.r - r, dg = c.g - g, db = c.b - b;
    return dr * dr + dg * dg + db * db;
}

// The nearest colour, scanning from the last to the first (the lower index wins a tie); skip is
// left out of the scan. A distance of 0 ends the scan.
int nearest(const std::vector<PALETTE_COLOUR>& palette, int r, int g, int b, int skip)
{
    int best = -1;
    int best_distance = 0;
    for (int i = static_cast<int>(palette.size()) - 1; i >= 0; --i) {
        if (i == skip)
            continue;
        const int d = squared_distance(palette[i], r, g, b);
        if (best < 0 || d <= best_distance) {
            best = i;
            best_distance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

}  // namespace

void quantizer_add_pixel(QUANTIZER& state, int r, int g, int b)
{
    const int index = cell((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
    state.count[index] += 1;
    state.sum_r[index] += r;
    state.sum_g[index] += g;
    state.sum_b[index] += b;
    state.sum_squares[index] += static_cast<double>(r * r + g * g + b * b);
}

int quantizer_build_palette(QUANTIZER& state, PALETTE_COLOUR* palette, int wanted)
{
    wanted = std::min(wanted, MAX_PALETTE);
    if (wanted <= 0)
        return 0;
    accumulate(state.count);
    accumulate(state.sum_r);
    accumulate(state.sum_g);
    accumulate(state.sum_b);
    accumulate(state.sum_squares);

    std::vector<BOX> boxes(wanted);
    std::vector<double> variance(wanted, 0.0);
    boxes[0].r1 = boxes[0].g1 = boxes[0].b1 = QUANTIZER_SIDE - 1;
    int made = wanted;
    int next = 0;
    for (int i = 1; i < wanted; ++i) {
        if (cut_box(state, boxes[next], boxes[i])) {
            variance[next] = boxes[next].vol > 1 ? box_variance(state, boxes[next]) : 0.0;
            variance[i] = boxes[i].vol > 1 ? box_variance(state, boxes[i]) : 0.0;
        } else {
            variance[next] = 0.0;
            --i;
        }
        next = 0;
        double largest = variance[0];
        for (int k = 1; k <= i; ++k) {
            if (variance[k] > largest) {
                largest = variance[k];
                next = k;
            }
        }
        if (largest <= 0.0) {
            made = i + 1;
            break;
        }
    }
    for (int k = 0; k < made; ++k) {
        const MOMENTS m = box_moments(state, boxes[k]);
        const auto count = static_cast<int64_t>(m.count);
        palette[k] = count > 0 ? PALETTE_COLOUR{static_cast<uint8_t>(static_cast<int64_t>(m.r) / count),
                                                static_cast<uint8_t>(static_cast<int64_t>(m.g) / count),
                                                static_cast<uint8_t>(static_cast<int64_t>(m.b) / count)}
                               : PALETTE_COLOUR{};
    }
    return made;
}

NEAREST_COLOUR_CACHE::NEAREST_COLOUR_CACHE(const PALETTE_COLOUR* colours, int count)
    : palette(colours, colours + std::max(count, 0))
{
}

int quantizer_nearest_index(NEAREST_COLOUR_CACHE& cache, int r, int g, int b, int dither)
{
    const int key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if (cache.best[key] < 0) {
        const int best = nearest(cache.palette, r, g, b, -1);
        const int second = nearest(cache.palette, r, g, b, best);
        cache.best[key] = static_cast<int16_t>(std::max(best, 0));
        cache.second[key] = static_cast<int16_t>(second >= 0 ? second : std::max(best, 0));
    }
    if (dither > 0 && static_cast<int>(cache.random() & 15) >= dither)
        return cache.second[key];
    return cache.best[key];
}

INDEXED_IMAGE quantize_image(const PIXEL_IMAGE& image)
{
    INDEXED_IMAGE result;
    result.width = image.width;
    result.height = image.height;
    QUANTIZER state;
    for (uint32_t p : image.argb)
        quantizer_add_pixel(state, red_of(p), green_of(p), blue_of(p));
    result.colours = quantizer_build_palette(state, result.palette.data(), MAX_PALETTE);
    NEAREST_COLOUR_CACHE cache(result.palette.data(), result.colours);
    result.indices.resize(image.argb.size());
    for (size_t i = 0; i < image.argb.size(); ++i) {
        const uint32_t p = image.argb[i];
        result.indices[i] = static_cast<uint8_t>(quantizer_nearest_index(cache, red_of(p), green_of(p), blue_of(p), 0));
    }
    return result;
}
