#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "platform/gfx/image_surface_qt.h"
#include "platform/ui/ui_app.h"

namespace {

QImage opaque_image_of(const gfx::Surface& surface)
{
    QImage image(surface.width(), surface.height(), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (const auto* qt_surface = dynamic_cast<const gfx::ImageSurface*>(&surface)) {
        QPainter painter(&image);
        painter.drawImage(0, 0, qt_surface->qimage());
        return image;
    }
    QImage pixels(surface.width(), surface.height(), QImage::Format_ARGB32);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            pixels.setPixel(x, y, surface.pixel(x, y));
    QPainter painter(&image);
    painter.drawImage(0, 0, pixels);
    return image;
}

}  // namespace

bool ui_copy_surface_to_clipboard(const gfx::Surface& surface)
{
    bool copied = false;
    run_on_gui_thread([&] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr || surface.width() < 1 || surface.height() < 1)
            return;
        clipboard->setImage(opaque_image_of(surface));
        const QMimeData* data = clipboard->mimeData();
        copied = data != nullptr && data->hasImage();
    });
    return copied;
}

bool ui_clipboard_image(int* width, int* height, std::vector<uint32_t>& argb)
{
    bool found = false;
    run_on_gui_thread([&] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr)
            return;
        const QImage image = clipboard->image().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return;
        *width = image.width();
        *height = image.height();
        argb.resize(static_cast<size_t>(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            std::copy(row, row + image.width(), argb.begin() + static_cast<size_t>(y) * image.width());
        }
        found = true;
    });
    return found;
}
