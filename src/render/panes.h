// The renderer's drawing targets: KWL_WINDOW, an off-screen surface, and KWL_PANE, a rectangle
// of one that drawing calls address in local coordinates and clip to. Surfaces come from the
// layer's surface factory: Qt images by default, recordings in the renderer's tests.
#pragma once

#include "platform/gfx/surface.h"

#include <memory>

struct KWL_WINDOW {
    std::unique_ptr<gfx::Surface> surface;   // null until kwl_window_alloc_bitmap
    int x_max = 0;                           // width - 1
    int y_max = 0;                           // height - 1
};

struct KWL_PANE {
    KWL_WINDOW* window = nullptr;   // drawn into; shared by several panes
    int x0 = 0;                     // the pane's rectangle in window pixels, all edges inclusive
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    // Drawing clips to this pane's rectangle when set, else to the pane's own.
    KWL_PANE* clip_parent = nullptr;
    // The window that pane_create made for a pane created without one.
    std::unique_ptr<KWL_WINDOW> own_window;
};

// Null when width or height is below 1; the record has no surface yet.
std::unique_ptr<KWL_WINDOW> kwl_window_new(int width, int height);
// Replaces the window's surface by a new one of its size, antialiasing off. A size too large to
// allocate is reported and leaves the window without a surface: drawing on it draws nothing.
void kwl_window_alloc_bitmap(KWL_WINDOW& window);

// A pane on the window; with a null window the pane gets a window of its own of the rectangle's
// size (null when that size is empty).
std::unique_ptr<KWL_PANE> pane_create(KWL_WINDOW* window, int x0, int y0, int x1, int y1);

// The surface of the pane's window; null when the pane has no window or the window no surface
// (one too large to allocate).
gfx::Surface* pane_surface(const KWL_PANE& pane);

// Shows the whole surface of the pane's window on the main window, transparent pixels as black.
int pane_blit(const KWL_PANE& pane);

// Installs the factory of new surfaces; returns the previous one. Also drops the reference
// surface, so that text is measured by the new back-end.
gfx::SurfaceFactory kwl_set_surface_factory(gfx::SurfaceFactory factory);
// The surface that measures text and fonts, made by the factory on first use.
gfx::Surface& kwl_reference_surface();
void kwl_release_reference_surface();
