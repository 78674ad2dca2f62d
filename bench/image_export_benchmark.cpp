// Saving a 1600 x 1000 frame in each image kind, file write included (to the system's temporary
// folder). The palette kinds read the frame once, quantise it and map every pixel through the
// nearest-colour cache.
#include "render/image_files.h"
#include "render/pane_drawing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Writer = int (*)(const KWL_PANE&, const char*);

int save_png(const KWL_PANE& pane, const char* path) { return pane_save_png(pane, path) ? 1 : 0; }

struct Frame {
    Frame()
    {
        window = kwl_window_new(1600, 1000);
        kwl_window_alloc_bitmap(*window);
        pane = pane_create(window.get(), 0, 0, 1599, 999);
        pane_clear(*pane, 0xFFF4F7FB);
        window->surface->set_antialias(true);
        for (int i = 0; i < 200; ++i)
            pane_draw_line(*pane, 0, (i * 37) % 1000, 1599, (i * 91) % 1000, 0xFF000000u | (i * 0x010305u));
        for (int i = 0; i < 40; ++i)
            pane_draw_text(*pane, 20 + (i % 4) * 380, 20 + (i / 4) * 90, KWL_FONT{"Arial", 12, true},
                           "Allan deviation 1.77E-11", 0xFF0000C0);
    }
    std::unique_ptr<KWL_WINDOW> window;
    std::unique_ptr<KWL_PANE> pane;
};

void save_kind(benchmark::State& state, Writer write, const char* suffix)
{
    static Frame frame;
    const std::string path = (std::filesystem::temp_directory_path() / ("image_export_benchmark" + std::string(suffix))).string();
    for (auto _ : state)
        benchmark::DoNotOptimize(write(*frame.pane, path.c_str()));
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(save_kind, png, save_png, ".png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_kind, tga, pane_save_tga, ".tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_kind, bmp, pane_save_bmp, ".bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_kind, pcx, pane_save_pcx, ".pcx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_kind, gif, pane_save_gif, ".gif")->Unit(benchmark::kMillisecond);
