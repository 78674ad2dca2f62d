// Parks-McClellan (Remez exchange) design of equiripple linear-phase FIR filters.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace varnex::dsp {

// A band of the design: frequencies in cycles per sample (0 to 0.5), the gain wanted there
// and the weight of its error. A band of zero width is a single point.
struct RemezBand {
    double low;
    double high;
    double desired;
    double weight;
};

struct RemezResult {
    std::vector<double> coefficients;   // order + 1, symmetric
    double deviation;                   // the weighted equiripple error
};

// The minimax-optimal symmetric filter of the given even order (odd length) over the bands,
// which must be in ascending order without overlap. grid_density sets the dense grid (points
// per extremum); max_iterations bounds the exchange. Nothing when the order is odd or below 2,
// the bands are malformed, or the exchange breaks down.
std::optional<RemezResult> remez_design(int order, const std::vector<RemezBand>& bands,
                                        int grid_density, int max_iterations);

// The exchange steps that the designs of this process have taken so far. It grows only as a
// design works on: what a set-up that designs its filters moves, for whoever waits on one.
uint64_t remez_steps_taken();

}
