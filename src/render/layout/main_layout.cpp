#include "render/layout/main_layout.h"

#include <algorithm>

#include "core/reporting.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

int client_width = MIN_CLIENT_WIDTH;
int client_height = MIN_CLIENT_HEIGHT;

std::unique_ptr<KWL_WINDOW> frame_window;
std::unique_ptr<KWL_PANE> main_pane;
std::unique_ptr<KWL_PANE> chart_pane;
std::unique_ptr<KWL_PANE> graph_pane;
std::unique_ptr<KWL_PANE> console_pane;
std::unique_ptr<KWL_PANE> console_text_pane;
std::unique_ptr<KWL_PANE> overlay_pane;
std::unique_ptr<KWL_PANE> export_pane;
std::unique_ptr<KWL_WINDOW> saved_frame_window;
std::unique_ptr<KWL_PANE> saved_frame_pane;

KWL_FONT_FAMILY app_font_family = {"Arial"};

KWL_FONT main_font;
KWL_FONT large_font;
KWL_FONT fixed_font;
KWL_FONT small_font;
int main_font_px;
int main_font_em_px;
int large_font_px;
int large_font_em_px;
int fixed_font_em_px;
int small_font_px;
int small_font_em_px;
int line_pitch;
int label_pitch;

namespace {

constexpr std::array<uint32_t, TEXT_PALETTE_SIZE> opaque_black_palette()
{
    std::array<uint32_t, TEXT_PALETTE_SIZE> palette{};
    palette.fill(0xFF000000);
    return palette;
}

}  // namespace

std::array<uint32_t, TEXT_PALETTE_SIZE> text_palette = opaque_black_palette();

namespace {

constexpr int LAST_FONT_INDEX = FONT_SIZE_COUNT - 1;
constexpr int FIXED_FONT_INDEX = 4;
constexpr int SMALLEST_SMALL_FONT_INDEX = 3;
constexpr int LARGE_FONT_STEPS = 4;
constexpr int FONT_STYLE_BOLD = 1;

// The layout's font index: the last table entry not above the setting; the largest font when
// even the first entry is above it.
int layout_font_index(double points)
{
    int index = LAST_FONT_INDEX;
    if (points >= font_size_table[0])
        for (int i = 0; i < FONT_SIZE_COUNT; ++i)
            if (font_size_table[i] <= points)
                index = i;
    return index;
}

// Where font steps start: the first of the table entries below the last that is not below the
// setting, else the last.
int step_base_index(double points)
{
    for (int i = 0; i < LAST_FONT_INDEX; ++i)
        if (font_size_table[i] >= points)
            return i;
    return LAST_FONT_INDEX;
}

KWL_FONT bold_font(int index) { return kwl_create_font(app_font_family, FONT_STYLE_BOLD, font_size_table[index]); }

void create_fonts(int index)
{
    main_font = bold_font(index);
    main_font_px = kwl_font_pixel_size(main_font);
    main_font_em_px = kwl_font_em_pixels(main_font);
    line_pitch = main_font_em_px + 8;
    label_pitch = line_pitch;

    large_font = bold_font(std::min(index + LARGE_FONT_STEPS, LAST_FONT_INDEX));
    large_font_px = kwl_font_pixel_size(large_font);
    large_font_em_px = kwl_font_em_pixels(large_font);

    fixed_font = bold_font(FIXED_FONT_INDEX);
    fixed_font_em_px = kwl_font_em_pixels(fixed_font);

    small_font = bold_font(std::max(index - 1, SMALLEST_SMALL_FONT_INDEX));
    small_font_px = kwl_font_pixel_size(small_font);
    small_font_em_px = kwl_font_em_pixels(small_font);
}

// A surface of the client size with antialiased drawing.
std::unique_ptr<KWL_WINDOW> new_client_surface()
{
    std::unique_ptr<KWL_WINDOW> window = kwl_window_new(client_width, client_height);
    kwl_window_alloc_bitmap(*window);
    if (window->surface)
        window->surface->set_antialias(true);
    return window;
}

std::unique_ptr<KWL_PANE> client_pane(KWL_WINDOW* window)
{
    return pane_create(window, 0, 0, client_width - 1, client_height - 1);
}

void create_surfaces()
{
    // The panes go before the surfaces they draw on.
    axis_pane = nullptr;
    for (std::unique_ptr<KWL_PANE>* pane : {&main_pane, &chart_pane, &graph_pane, &console_pane, &console_text_pane,
                                            &overlay_pane, &export_pane, &saved_frame_pane})
        pane->reset();
    frame_window.reset();
    saved_frame_window.reset();

    frame_window = new_client_surface();
    main_pane = client_pane(frame_window.get());
    chart_pane = client_pane(frame_window.get());
    graph_pane = client_pane(frame_window.get());
    console_pane = client_pane(frame_window.get());
    console_text_pane = client_pane(frame_window.get());
    overlay_pane = client_pane(frame_window.get());
    export_pane = client_pane(frame_window.get());
    axis_pane = graph_pane.get();

    saved_frame_window = new_client_surface();
    saved_frame_pane = client_pane(saved_frame_window.get());
}

}  // namespace

void layout_main_window()
{
    KWL_RECT client;
    kwl_client_screen_rect(&client);
    layout_main_window_for_client(client.right - client.left + 1, client.bottom - client.top + 1);
}

void layout_main_window_for_client(int width, int height)
{
    text_palette[0] = 0xFFFFFFFF;
    text_palette[1] = 0xFF000000;
    client_width = std::max(width, MIN_CLIENT_WIDTH);
    client_height = std::max(height, MIN_CLIENT_HEIGHT);
    create_fonts(layout_font_index(INI_font_points));
    create_surfaces();
    redraw_request = 1;
}

void font_size_step(int steps)
{
    const long long index = std::clamp<long long>(static_cast<long long>(step_base_index(INI_font_points)) + steps, 0,
                                                  LAST_FONT_INDEX);
    INI_font_points = font_size_table[index];
    VX_status_printf("Font size: %lG points", INI_font_points);
    layout_main_window();
}
