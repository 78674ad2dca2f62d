#include "platform/ui/print_dialog.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/gfx/image_surface_qt.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"

struct UiPrinter {
    QPrinter printer{QPrinter::HighResolution};
};

void UiPrinterDeleter::operator()(UiPrinter* printer) const
{
    run_on_gui_thread([printer] { delete printer; });
}

namespace {

class PrintDialogUnderTest : public ModalUnderTest {
public:
    PrintDialogUnderTest(QPrintDialog* dialog, QPrinter* printer) : dialog_(dialog), printer_(printer) {}
    Kind kind() const override { return Kind::print_dialog; }
    std::string title() const override { return dialog_->windowTitle().toStdString(); }
    std::string text() const override { return {}; }
    unsigned style() const override { return 0; }
    int default_button() const override { return 0; }
    UiDialog* dialog() override { return nullptr; }
    bool press(int id) override
    {
        if (id == id_ok)
            dialog_->accept();
        else if (id == id_cancel)
            dialog_->reject();
        else
            return false;
        return true;
    }
    bool choose(const std::string& path) override
    {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(path));
        // Accepted as it stands: the dialog's widgets would put back their own choice of printer.
        static_cast<QDialog*>(dialog_)->done(QDialog::Accepted);
        return true;
    }
    void cancel() override { dialog_->reject(); }

private:
    QPrintDialog* dialog_;
    QPrinter* printer_;
};

QImage image_of(const gfx::Surface& surface)
{
    if (const auto* qt_surface = dynamic_cast<const gfx::ImageSurface*>(&surface))
        return qt_surface->qimage();
    QImage image(surface.width(), surface.height(), QImage::Format_ARGB32);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            image.setPixel(x, y, surface.pixel(x, y));
    return image;
}

}  // namespace

UiPrinterPtr ui_print_dialog(UiWindow* owner)
{
    UiPrinterPtr result;
    run_on_gui_thread([&] {
        auto printer = std::make_unique<UiPrinter>();
        printer->printer.setCopyCount(1);
        QPrintDialog dialog(&printer->printer, to_widget(owner));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        notify_modal_opening(&dialog, std::make_shared<PrintDialogUnderTest>(&dialog, &printer->printer));
        if (dialog.exec() == QDialog::Accepted)
            result.reset(printer.release());
    });
    return result;
}

void ui_printer_page_size(const UiPrinter& printer, int* width, int* height)
{
    run_on_gui_thread([&] {
        const QRect page = printer.printer.pageLayout().paintRectPixels(printer.printer.resolution());
        *width = page.width();
        *height = page.height();
    });
}

std::string ui_printer_name(const UiPrinter& printer)
{
    std::string name;
    run_on_gui_thread([&] {
        const QString file = printer.printer.outputFileName();
        name = (file.isEmpty() ? printer.printer.printerName() : file).toStdString();
    });
    return name;
}

bool ui_print_surface(UiPrinter& printer, const char* document_name, const gfx::Surface& surface, int width,
                      int height)
{
    bool printed = false;
    run_on_gui_thread([&] {
        printer.printer.setDocName(from_utf8(document_name));
        QPainter painter;
        if (!painter.begin(&printer.printer))
            return;
        painter.drawImage(QRect(0, 0, width, height), image_of(surface));
        printed = painter.end() && printer.printer.printerState() != QPrinter::Error;
    });
    return printed;
}
