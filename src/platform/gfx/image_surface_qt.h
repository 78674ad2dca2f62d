// The Qt image surface itself, for the platform code that shows surfaces on screen.
#pragma once

#include "platform/gfx/surface.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <optional>

namespace gfx {

class ImageSurface final : public Surface {
public:
    explicit ImageSurface(QImage source);
    ~ImageSurface() override;

    int width() const override { return image.width(); }
    int height() const override { return image.height(); }
    void set_clip(const Rect& clip) override;
    void reset_clip() override;
    void set_antialias(bool on) override;
    void clear(Argb colour) override;
    void draw_line(int xa, int ya, int xb, int yb, const Pen& pen) override;
    void draw_polyline(const Point* points, size_t count, const Pen& pen) override;
    void draw_rect(const Rect& rect, const Pen& pen) override;
    void draw_round_rect(const Rect& rect, int diameter, const Pen& pen) override;
    void fill_rect(const Rect& rect, Argb colour) override;
    void fill_gradient(const Rect& rect, int diameter, Argb top, Argb bottom) override;
    void draw_text(double x, double y, const Font& font, std::string_view utf8, Argb colour) override;
    void draw_text_centred(double x, double y, double angle_degrees, const Font& font,
                           std::string_view utf8, Argb colour) override;
    TextExtent measure_text(const Font& font, std::string_view utf8, TextLayout layout) const override;
    FontMetrics font_metrics(const Font& font) const override;
    Argb pixel(int x, int y) const override;
    void set_pixel(int x, int y, Argb colour) override;
    void draw_surface(const Surface& source, int x, int y) override;
    bool encode_image(const std::string& format, std::vector<uint8_t>& bytes) const override;

    // The pixels, premultiplied ARGB.
    const QImage& qimage() const;
    // Copies the pixels onto the painter's device at (x, y), replacing what is there.
    void paint_onto(QPainter& target, int x, int y) const;

private:
    const QFont& qfont(const Font& font) const;
    void stroke(const Pen& pen);
    // Writes a pending clear of the whole surface to its pixels. Reads call it too: to them the
    // pixels hold the colour already.
    void settle() const;

    QImage image;
    QPainter painter;
    bool antialias = false;
    QRect clip_rect;
    mutable Font cached_font;
    mutable QFont cached_qfont;
    mutable bool font_cached = false;
    // A clear of the whole surface that no drawing has followed: its pixels are written only when
    // drawn on or read, so a surface that is cleared and shown costs no pass over its memory.
    mutable std::optional<Argb> pending_clear;
};

}  // namespace gfx
