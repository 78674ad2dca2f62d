#include "platform/ui/colour_chooser.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/dialog.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"

namespace {

constexpr int TILES_PER_ROW = 4;

uint32_t opaque(const QColor& colour) { return 0xFF000000u | (colour.rgb() & 0xFFFFFFu); }

class ColourChooserUnderTest : public ModalUnderTest {
public:
    explicit ColourChooserUnderTest(QColorDialog* chooser) : chooser_(chooser) {}
    Kind kind() const override { return Kind::colour_chooser; }
    std::string title() const override { return chooser_->windowTitle().toStdString(); }
    std::string text() const override { return {}; }
    unsigned style() const override { return 0; }
    int default_button() const override { return 0; }
    UiDialog* dialog() override { return nullptr; }
    bool press(int id) override
    {
        if (id == id_ok)
            chooser_->accept();
        else if (id == id_cancel)
            chooser_->reject();
        else
            return false;
        return true;
    }
    bool choose(const std::string&) override { return false; }
    bool set_colour(uint32_t colour) override
    {
        chooser_->setCurrentColor(QColor::fromRgb(colour & 0xFFFFFFu));
        return true;
    }
    void cancel() override { chooser_->reject(); }

private:
    QColorDialog* chooser_;
};

void place_in_tile(QWidget* chooser, int tile)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = chooser->frameSize().expandedTo(chooser->sizeHint());
    const int column = tile % TILES_PER_ROW;
    const int row = tile / TILES_PER_ROW;
    chooser->move(area.right() + 1 - (TILES_PER_ROW - column) * size.width(), area.top() + row * size.height());
}

}  // namespace

UiWindow* ui_open_colour_chooser(UiWindow* owner, const ColourChooserOptions& options)
{
    QColorDialog* opened = nullptr;
    run_on_gui_thread([&] {
        auto* chooser = new QColorDialog(QColor::fromRgb(options.initial & 0xFFFFFFu), to_widget(owner));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setOption(QColorDialog::DontUseNativeDialog);
        chooser->setModal(false);
        if (options.title)
            chooser->setWindowTitle(QString::fromUtf8(options.title));
        if (options.on_preview)
            QObject::connect(chooser, &QColorDialog::currentColorChanged,
                             [preview = options.on_preview](const QColor& c) { preview(opaque(c)); });
        QObject::connect(chooser, &QDialog::finished, [chooser, close = options.on_close](int result) {
            if (close)
                close(result == QDialog::Accepted, opaque(chooser->selectedColor()));
        });
        chooser->show();
        if (options.tile >= 0)
            place_in_tile(chooser, options.tile);
        notify_modal_opening(chooser, std::make_shared<ColourChooserUnderTest>(chooser));
        opened = chooser;
    });
    return to_window(opened);
}
