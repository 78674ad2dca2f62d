#include "platform/gfx/image_encoders.h"

#include "platform/gfx/gui_application.h"

#include <QImageWriter>

namespace gfx {

std::vector<ImageEncoder> image_encoders()
{
    ensure_gui_application();
    std::vector<ImageEncoder> encoders;
    for (const QByteArray& mime : QImageWriter::supportedMimeTypes()) {
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime);
        if (!formats.isEmpty())
            encoders.push_back({mime.toStdString(), formats.first().toStdString()});
    }
    return encoders;
}

}  // namespace gfx
