#include "platform/gfx/image_surface.h"

#include "platform/gfx/gui_application.h"
#include "platform/gfx/image_surface_qt.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace gfx {

namespace {

constexpr int DOTS_PER_METER_96_DPI = 3780;
constexpr const char* FALLBACK_FAMILY = "DejaVu Sans";

QColor colour_of(Argb argb) { return QColor::fromRgba(argb); }

QString text_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// One sixth of the em size: the margin of boxed text.
double box_margin(const Font& font) { return font.point_size * 4.0 / 3.0 / 6.0; }

// Antialiased strokes are moved to pixel centres, so that a 1-pixel line at an integer
// coordinate covers one row or column of pixels as it does without antialiasing.
class StrokeOffset {
public:
    StrokeOffset(QPainter& painter, bool antialias) : painter(painter), active(antialias)
    {
        if (active)
            painter.translate(0.5, 0.5);
    }
    ~StrokeOffset()
    {
        if (active)
            painter.translate(-0.5, -0.5);
    }
    StrokeOffset(const StrokeOffset&) = delete;
    StrokeOffset& operator=(const StrokeOffset&) = delete;

private:
    QPainter& painter;
    bool active;
};

QRectF rect_of(const Rect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

}  // namespace

ImageSurface::ImageSurface(QImage source)
    // Moved in, an image of the drawing format is kept as it is, never copied.
    : image(std::move(source).convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    image.setDotsPerMeterX(DOTS_PER_METER_96_DPI);
    image.setDotsPerMeterY(DOTS_PER_METER_96_DPI);
    painter.begin(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, false);
    clip_rect = image.rect();
}

ImageSurface::~ImageSurface() { painter.end(); }

void ImageSurface::set_clip(const Rect& clip)
{
    clip_rect = QRect(clip.x, clip.y, clip.width, clip.height);
    painter.setClipRect(clip_rect);
}

void ImageSurface::reset_clip()
{
    clip_rect = image.rect();
    painter.setClipping(false);
}

void ImageSurface::set_antialias(bool on)
{
    antialias = on;
    painter.setRenderHint(QPainter::Antialiasing, on);
}

void ImageSurface::clear(Argb colour)
{
    if (clip_rect.contains(image.rect())) {
        pending_clear = colour;
        return;
    }
    settle();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(clip_rect, colour_of(colour));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageSurface::settle() const
{
    if (!pending_clear)
        return;
    const QColor colour = colour_of(*pending_clear);
    pending_clear.reset();
    // The pixels are logically the colour already: writing them changes nothing a caller sees.
    QPainter& p = const_cast<QPainter&>(painter);
    p.save();
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), colour);
    p.restore();
}

const QImage& ImageSurface::qimage() const
{
    settle();
    return image;
}

void ImageSurface::paint_onto(QPainter& target, int x, int y) const
{
    target.setCompositionMode(QPainter::CompositionMode_Source);
    if (pending_clear)
        target.fillRect(QRect(x, y, image.width(), image.height()), colour_of(*pending_clear));
    else
        target.drawImage(x, y, image);
}

void ImageSurface::stroke(const Pen& pen)
{
    const Qt::BrushStyle hatch = pen.half_tone ? Qt::Dense4Pattern : Qt::DiagCrossPattern;
    QPen q(QBrush(colour_of(pen.colour), pen.hatched ? hatch : Qt::SolidPattern), pen.width, Qt::SolidLine,
           Qt::SquareCap, Qt::MiterJoin);
    if (pen.dashes[0] > 0) {
        QList<qreal> pattern;
        for (size_t i = 0; i + 1 < pen.dashes.size() && pen.dashes[i] > 0; i += 2)
            pattern << pen.dashes[i] << pen.dashes[i + 1];
        q.setCapStyle(Qt::FlatCap);
        q.setDashPattern(pattern);
        q.setDashOffset(pen.dash_offset);
    }
    painter.setPen(q);
    painter.setBrush(Qt::NoBrush);
}

void ImageSurface::draw_line(int xa, int ya, int xb, int yb, const Pen& pen)
{
    settle();
    stroke(pen);
    StrokeOffset offset(painter, antialias);
    painter.drawLine(QPointF(xa, ya), QPointF(xb, yb));
}

void ImageSurface::draw_polyline(const Point* points, size_t count, const Pen& pen)
{
    settle();
    if (count < 2)
        return;
    stroke(pen);
    StrokeOffset offset(painter, antialias);
    static_assert(sizeof(Point) == sizeof(QPoint));
    painter.drawPolyline(reinterpret_cast<const QPoint*>(points), static_cast<int>(count));
}

void ImageSurface::draw_rect(const Rect& rect, const Pen& pen)
{
    settle();
    stroke(pen);
    StrokeOffset offset(painter, antialias);
    painter.drawRect(rect_of(rect));
}

void ImageSurface::draw_round_rect(const Rect& rect, int diameter, const Pen& pen)
{
    settle();
    if (diameter <= 1) {
        draw_rect(rect, pen);
        return;
    }
    stroke(pen);
    StrokeOffset offset(painter, antialias);
    painter.drawRoundedRect(rect_of(rect), diameter / 2.0, diameter / 2.0);
}

void ImageSurface::fill_rect(const Rect& rect, Argb colour)
{
    settle();
    painter.fillRect(rect_of(rect), colour_of(colour));
}

void ImageSurface::fill_gradient(const Rect& rect, int diameter, Argb top, Argb bottom)
{
    settle();
    const QRectF area = rect_of(rect);
    QBrush brush(colour_of(top));
    if (top != bottom) {
        QLinearGradient gradient(QPointF(0, area.top()), QPointF(0, area.bottom()));
        gradient.setColorAt(0, colour_of(top));
        gradient.setColorAt(1, colour_of(bottom));
        brush = QBrush(gradient);
    }
    if (diameter <= 1) {
        painter.fillRect(area, brush);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(area, diameter / 2.0, diameter / 2.0);
    painter.fillPath(path, brush);
}

const QFont& ImageSurface::qfont(const Font& font) const
{
    if (!font_cached || !(cached_font == font)) {
        // The system's font configuration maps a family it lacks ("Arial") to a stand-in; the
        // stand-in then comes first and the fallback family supplies what it lacks.
        const QString resolved = QFontInfo(QFont(QString::fromStdString(font.family))).family();
        QFont q;
        q.setFamilies({resolved, QString::fromLatin1(FALLBACK_FAMILY)});
        q.setPointSizeF(font.point_size);
        q.setWeight(font.bold ? QFont::Bold : QFont::Normal);
        cached_qfont = q;
        cached_font = font;
        font_cached = true;
    }
    return cached_qfont;
}

void ImageSurface::draw_text(double x, double y, const Font& font, std::string_view utf8, Argb colour)
{
    settle();
    if (utf8.empty())
        return;
    const QFont& q = qfont(font);
    painter.setFont(q);
    painter.setPen(colour_of(colour));
    const QFontMetricsF metrics(q, &image);
    painter.drawText(QPointF(x + box_margin(font), y + metrics.ascent()), text_of(utf8));
}

void ImageSurface::draw_text_centred(double x, double y, double angle_degrees, const Font& font,
                                     std::string_view utf8, Argb colour)
{
    settle();
    if (utf8.empty())
        return;
    const QFont& q = qfont(font);
    const QString text = text_of(utf8);
    const QFontMetricsF metrics(q, &image);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.lineSpacing();
    painter.save();
    painter.translate(x, y);
    painter.rotate(angle_degrees);
    painter.setFont(q);
    painter.setPen(colour_of(colour));
    painter.drawText(QPointF(-w / 2, -h / 2 + metrics.ascent()), text);
    painter.restore();
}

TextExtent ImageSurface::measure_text(const Font& font, std::string_view utf8, TextLayout layout) const
{
    const QFontMetricsF metrics(qfont(font), &image);
    double width = metrics.horizontalAdvance(text_of(utf8));
    if (layout == TextLayout::boxed)
        width += 2 * box_margin(font);
    return {width, metrics.lineSpacing()};
}

FontMetrics ImageSurface::font_metrics(const Font& font) const
{
    const QFontMetricsF metrics(qfont(font), &image);
    return {font.point_size * 4.0 / 3.0, metrics.ascent(), metrics.descent(), metrics.lineSpacing()};
}

Argb ImageSurface::pixel(int x, int y) const
{
    settle();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0xFF000000;
    return qUnpremultiply(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

void ImageSurface::set_pixel(int x, int y, Argb colour)
{
    settle();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qPremultiply(colour);
}

void ImageSurface::draw_surface(const Surface& source, int x, int y)
{
    settle();
    const auto* other = dynamic_cast<const ImageSurface*>(&source);
    if (!other || other == this)
        return;
    painter.drawImage(QPoint(x, y), other->qimage());
}

bool ImageSurface::encode_image(const std::string& format, std::vector<uint8_t>& bytes) const
{
    settle();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.c_str()))
        return false;
    bytes.assign(encoded.begin(), encoded.end());
    return true;
}

std::unique_ptr<Surface> make_image_surface(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    ensure_gui_application();
    // Zeroed memory from calloc: a large block comes as fresh pages that the system maps only
    // when they are first drawn on, so a surface costs no time or memory before it is used.
    const size_t stride = static_cast<size_t>(width) * sizeof(uint32_t);
    void* pixels = std::calloc(stride, static_cast<size_t>(height));
    if (!pixels)
        return nullptr;
    QImage image(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(stride),
                 QImage::Format_ARGB32_Premultiplied, [](void* block) { std::free(block); }, pixels);
    if (image.isNull()) {
        std::free(pixels);
        return nullptr;
    }
    return std::make_unique<ImageSurface>(std::move(image));
}

std::unique_ptr<Surface> decode_png(const uint8_t* data, size_t size)
{
    ensure_gui_application();
    QImage image;
    if (!data || size > static_cast<size_t>(INT_MAX) || !image.loadFromData(data, static_cast<int>(size), "PNG"))
        return nullptr;
    return std::make_unique<ImageSurface>(std::move(image));
}

SurfaceFactory image_surface_factory() { return make_image_surface; }

}  // namespace gfx
