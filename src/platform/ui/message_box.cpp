// Message boxes over QMessageBox, shown on the GUI thread whatever thread asks.
#include "platform/ui/message_box.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>

#include "platform/ui/dialog.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"

namespace {

struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<BoxButton> buttons_of(unsigned style)
{
    switch (style & mb_buttons_mask) {
    case mb_ok_cancel:
        return {{QMessageBox::Ok, id_ok}, {QMessageBox::Cancel, id_cancel}};
    case mb_yes_no_cancel:
        return {{QMessageBox::Yes, id_yes}, {QMessageBox::No, id_no}, {QMessageBox::Cancel, id_cancel}};
    case mb_yes_no:
        return {{QMessageBox::Yes, id_yes}, {QMessageBox::No, id_no}};
    default:
        return {{QMessageBox::Ok, id_ok}};
    }
}

QMessageBox::Icon icon_of(unsigned style)
{
    switch (style & mb_icon_mask) {
    case mb_icon_error:
        return QMessageBox::Critical;
    case mb_icon_question:
        return QMessageBox::Question;
    case mb_icon_warning:
        return QMessageBox::Warning;
    case mb_icon_information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The button that Escape and the close button choose.
int escape_id(const std::vector<BoxButton>& buttons)
{
    for (const BoxButton& b : buttons)
        if (b.id == id_cancel)
            return id_cancel;
    return buttons.back().id;
}

int default_id(const std::vector<BoxButton>& buttons, unsigned style)
{
    size_t index = (style & mb_default_mask) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

class MessageBoxUnderTest : public ModalUnderTest {
public:
    MessageBoxUnderTest(QMessageBox* box, std::vector<BoxButton> buttons, unsigned style)
        : box_(box), buttons_(std::move(buttons)), style_(style)
    {
    }
    Kind kind() const override { return Kind::message_box; }
    std::string title() const override { return box_->windowTitle().toStdString(); }
    std::string text() const override { return box_->text().toStdString(); }
    std::vector<std::string> text_lines(int width) const override
    {
        // The label breaks its text as a layout in its font does.
        const QLabel* label = box_->findChild<QLabel*>("qt_msgbox_label");
        if (label == nullptr)
            return {};
        QString text = label->text();
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, label->font());
        QTextOption option;
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        std::vector<std::string> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed().toStdString());
        }
        layout.endLayout();
        return lines;
    }
    unsigned style() const override { return style_; }
    int default_button() const override
    {
        for (const BoxButton& b : buttons_)
            if (box_->defaultButton() == box_->button(b.button))
                return b.id;
        return 0;
    }
    UiDialog* dialog() override { return nullptr; }
    bool press(int id) override
    {
        for (const BoxButton& b : buttons_)
            if (b.id == id) {
                box_->button(b.button)->click();
                return true;
            }
        return false;
    }
    bool choose(const std::string&) override { return false; }
    void cancel() override { press(escape_id(buttons_)); }

private:
    QMessageBox* box_;
    std::vector<BoxButton> buttons_;
    unsigned style_;
};

int show_box(UiWindow* owner, const char* text, const char* caption, unsigned style)
{
    record_message_box(caption, text, style);
    const std::vector<BoxButton> buttons = buttons_of(style);
    QMessageBox box(icon_of(style), from_utf8(caption), from_utf8(text), QMessageBox::NoButton,
                    to_widget(owner));
    for (const BoxButton& b : buttons)
        box.addButton(b.button);
    const int def = default_id(buttons, style);
    const int esc = escape_id(buttons);
    for (const BoxButton& b : buttons) {
        if (b.id == def)
            box.setDefaultButton(b.button);
        if (b.id == esc)
            box.setEscapeButton(b.button);
    }
    notify_modal_opening(&box, std::make_shared<MessageBoxUnderTest>(&box, buttons, style));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const BoxButton& b : buttons)
        if (clicked && clicked == box.button(b.button))
            return b.id;
    return esc;
}

}  // namespace

int ui_message_box(UiWindow* owner, const char* text, const char* caption, unsigned style)
{
    int answer = 0;
    run_on_gui_thread([&] { answer = show_box(owner, text, caption, style); });
    return answer;
}

void ui_focus_window(UiWindow* window)
{
    if (!window)
        return;
    run_on_gui_thread([window] {
        QWidget* w = to_widget(window);
        w->raise();
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    });
}
