// Dialogs from control tables: Qt widgets placed in dialog units, addressed by control ID.
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

#include "platform/gfx/image_surface_qt.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"

namespace {

struct Control {
    int id;
    ControlKind kind;
    QWidget* widget;
};

class DialogWidget;

// A timer run by ui_test_fire_due_timers: its period and when it is next due.
struct ManualTimer {
    int period_ms;
    int64_t due_ms;
};

int64_t (*manual_clock)() = nullptr;   // set: timers run by ui_test_fire_due_timers
std::vector<UiDialog*> open_dialogs;   // GUI thread

}  // namespace

struct UiDialog {
    DialogWidget* widget = nullptr;
    UiDialog* parent = nullptr;                    // the dialog of a tab page
    std::vector<std::unique_ptr<UiDialog>> pages;
    std::vector<Control> controls;
    std::map<int, QTimer*> timers;
    std::map<int, ManualTimer> manual;
    DialogProc proc = nullptr;
    void* user = nullptr;
    bool ended = false;
    intptr_t result = 0;
    int quiet = 0;   // > 0 while the facade itself changes a selection: no notification

    const Control* find(int id) const
    {
        for (const Control& c : controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    QWidget* widget_of(int id) const
    {
        const Control* c = find(id);
        return c ? c->widget : nullptr;
    }

    int id_of(const QWidget* w) const
    {
        for (; w; w = w->parentWidget())
            for (const Control& c : controls)
                if (c.widget == w)
                    return c.id;
        return 0;
    }

    void command(int id, int code);
};

namespace {

class DialogWidget : public QDialog {
public:
    DialogWidget(UiDialog* owner_dialog, QWidget* parent) : QDialog(parent), dialog_(owner_dialog) {}

    // Escape and the close button: the command id_cancel, which ends the dialog unless the
    // procedure handles it. Escape in a tab page is its dialog's.
    void reject() override
    {
        UiDialog* top = dialog_->parent ? dialog_->parent : dialog_;
        top->command(id_cancel, notify_clicked);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const int id = dialog_->id_of(qobject_cast<QWidget*>(watched));
            if (id != 0 && !dialog_->ended)
                dialog_->command(id, notify_focus_lost);
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    UiDialog* dialog_;
};

// A strip of tabs over a framed display area that the tab pages cover.
class TabControl : public QWidget {
public:
    explicit TabControl(QWidget* parent) : QWidget(parent), bar(new QTabBar(this)), panel(new QFrame(this))
    {
        bar->setDrawBase(false);
        panel->setFrameShape(QFrame::StyledPanel);
    }

    // The part of the control that the pages cover, in its own coordinates; known as soon as
    // the control has its size, before it is first shown.
    QRect display_area() const { return panel_area().adjusted(2, 2, -2, -2); }

    QTabBar* bar;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        bar->setGeometry(0, 0, width(), bar->sizeHint().height());
        panel->setGeometry(panel_area());
    }

private:
    QRect panel_area() const
    {
        const int tabs = bar->sizeHint().height();
        return {0, tabs - 1, width(), height() - tabs + 1};
    }

    QFrame* panel;
};

// A control painted by the program's callback.
class PictureControl : public QWidget {
public:
    PictureControl(UiDialog* owner_dialog, int control_id, QWidget* parent)
        : QWidget(parent), dialog(owner_dialog), id(control_id)
    {
    }

    PicturePaint paint = nullptr;
    void* user = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!paint || width() < 1 || height() < 1)
            return;
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        gfx::ImageSurface surface(image);
        paint(dialog, id, surface, user);
        QPainter painter(this);
        painter.drawImage(0, 0, surface.qimage());
    }

private:
    UiDialog* dialog;
    int id;
};

// Horizontal and vertical dialog base units of the dialog's font.
struct DialogUnits {
    int base_x;
    int base_y;
    int x(int units) const { return (units * base_x + 2) / 4; }
    int y(int units) const { return (units * base_y + 4) / 8; }
};

DialogUnits dialog_units(const QWidget* w)
{
    const QFontMetrics metrics(w->font());
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QWidget* make_control(UiDialog* d, const ControlSpec& spec, QButtonGroup*& radio_group)
{
    QWidget* parent = d->widget;
    const QString caption = from_utf8(spec.caption);
    const int id = spec.id;
    if (spec.kind != ControlKind::radio)
        radio_group = nullptr;
    switch (spec.kind) {
    case ControlKind::static_text: {
        auto* label = new QLabel(caption, parent);
        label->setWordWrap(true);
        Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
        if (spec.style & cs_right)
            align = Qt::AlignTop | Qt::AlignRight;
        else if (spec.style & cs_center)
            align = Qt::AlignTop | Qt::AlignHCenter;
        label->setAlignment(align);
        return label;
    }
    case ControlKind::edit: {
        if (spec.style & cs_multiline) {
            auto* edit = new QPlainTextEdit(caption, parent);
            edit->setReadOnly(spec.style & cs_read_only);
            QObject::connect(edit, &QPlainTextEdit::textChanged,
                             [d, id] { d->command(id, notify_edit_changed); });
            edit->installEventFilter(d->widget);
            return edit;
        }
        auto* edit = new QLineEdit(caption, parent);
        edit->setReadOnly(spec.style & cs_read_only);
        if (spec.style & cs_right)
            edit->setAlignment(Qt::AlignRight);
        QObject::connect(edit, &QLineEdit::textChanged,
                         [d, id] { d->command(id, notify_edit_changed); });
        edit->installEventFilter(d->widget);
        return edit;
    }
    case ControlKind::check_box: {
        auto* box = new QCheckBox(caption, parent);
        QObject::connect(box, &QCheckBox::clicked, [d, id] { d->command(id, notify_clicked); });
        return box;
    }
    case ControlKind::radio: {
        if (!radio_group || (spec.style & cs_group))
            radio_group = new QButtonGroup(parent);
        auto* radio = new QRadioButton(caption, parent);
        radio_group->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, [d, id] { d->command(id, notify_clicked); });
        return radio;
    }
    case ControlKind::button: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        button->setDefault(spec.style & cs_default);
        QObject::connect(button, &QPushButton::clicked, [d, id] { d->command(id, notify_clicked); });
        return button;
    }
    case ControlKind::combo_box: {
        auto* combo = new QComboBox(parent);
        QObject::connect(combo, &QComboBox::activated,
                         [d, id] { d->command(id, notify_selection_changed); });
        return combo;
    }
    case ControlKind::list: {
        auto* list = new QListWidget(parent);
        QObject::connect(list, &QListWidget::currentRowChanged, [d, id] {
            if (d->quiet == 0)
                d->command(id, notify_selection_changed);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked,
                         [d, id] { d->command(id, notify_double_clicked); });
        return list;
    }
    case ControlKind::group_box: {
        auto* group = new QGroupBox(caption, parent);
        return group;
    }
    case ControlKind::progress_bar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::tab_control: {
        auto* tabs = new TabControl(parent);
        QObject::connect(tabs->bar, &QTabBar::currentChanged, [d, id] {
            if (d->quiet == 0)
                d->command(id, notify_selection_changed);
        });
        return tabs;
    }
    case ControlKind::picture:
        return new PictureControl(d, id, parent);
    }
    return nullptr;
}

// A control's text: edits and labels, button captions, a combo box's current text.
QString control_text(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return edit->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->currentItem() ? list->currentItem()->text() : QString();
    if (auto* tabs = dynamic_cast<TabControl*>(w))
        return tabs->bar->tabText(tabs->bar->currentIndex());
    return {};
}

bool set_control_text(QWidget* w, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        edit->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else
        return false;
    return true;
}

// A view of a running dialog for the test hooks.
class DialogUnderTest : public ModalUnderTest {
public:
    explicit DialogUnderTest(UiDialog* d) : d_(d) {}
    Kind kind() const override { return Kind::dialog; }
    std::string title() const override { return d_->widget->windowTitle().toStdString(); }
    std::string text() const override { return {}; }
    unsigned style() const override { return 0; }
    int default_button() const override { return 0; }
    UiDialog* dialog() override { return d_; }
    bool press(int id) override { return ui_test_press(d_, id); }
    bool choose(const std::string&) override { return false; }
    void cancel() override { d_->widget->reject(); }

private:
    UiDialog* d_;
};

// Places the dialog's controls from its table.
void build_controls(UiDialog& d, const DialogSpec& spec)
{
    const DialogUnits units = dialog_units(d.widget);
    d.widget->setFixedSize(units.x(spec.width), units.y(spec.height));
    QButtonGroup* radio_group = nullptr;
    for (size_t i = 0; i < spec.control_count; ++i) {
        const ControlSpec& c = spec.controls[i];
        QWidget* w = make_control(&d, c, radio_group);
        // A combo box's height is that of its dropped-down list, as the system's is: the box itself
        // is one line high.
        const int height = c.kind == ControlKind::combo_box ? std::min(units.y(c.height), w->sizeHint().height())
                                                            : units.y(c.height);
        w->setGeometry(units.x(c.x), units.y(c.y), units.x(c.width), height);
        if (c.kind == ControlKind::group_box)
            w->lower();
        if (c.style & cs_disabled)
            w->setEnabled(false);
        if (c.style & cs_hidden)
            w->hide();
        d.controls.push_back({c.id, c.kind, w});
    }
}

}  // namespace

void UiDialog::command(int id, int code)
{
    if (ended)
        return;
    const bool handled = proc && proc(this, DialogEvent::command, id, code, user);
    if (!handled && code == notify_clicked && (id == id_ok || id == id_cancel))
        dialog_end(this, id);
}

intptr_t dialog_run(const DialogSpec& spec, UiWindow* owner, DialogProc proc, void* user)
{
    if (!ui_on_gui_thread())
        return -1;
    UiDialog d;
    d.proc = proc;
    d.user = user;
    d.widget = new DialogWidget(&d, to_widget(owner));
    std::unique_ptr<DialogWidget> owned(d.widget);
    d.widget->setWindowTitle(from_utf8(spec.title));
    build_controls(d, spec);

    if (proc)
        proc(&d, DialogEvent::init, 0, 0, user);
    if (!d.ended) {
        open_dialogs.push_back(&d);
        notify_modal_opening(d.widget, std::make_shared<DialogUnderTest>(&d));
        d.widget->exec();
        std::erase(open_dialogs, &d);
    }
    d.ended = true;
    for (auto& [id, timer] : d.timers)
        timer->stop();
    for (auto& page : d.pages)
        page->ended = true;
    return d.result;
}

void dialog_end(UiDialog* dialog, intptr_t result)
{
    if (dialog->ended)
        return;
    dialog->ended = true;
    dialog->result = result;
    for (auto& [id, timer] : dialog->timers)
        timer->stop();
    dialog->manual.clear();
    dialog->widget->done(QDialog::Accepted);
}

UiWindow* dialog_window(UiDialog* dialog)
{
    return to_window(dialog->widget);
}

void dialog_set_title(UiDialog* dialog, const char* title)
{
    dialog->widget->setWindowTitle(from_utf8(title));
}

void dialog_set_timer(UiDialog* dialog, int timer_id, int milliseconds)
{
    if (manual_clock) {
        const int period = milliseconds < 0 ? 0 : milliseconds;
        dialog->manual[timer_id] = {period, manual_clock() + period};
        return;
    }
    QTimer*& timer = dialog->timers[timer_id];
    if (!timer) {
        timer = new QTimer(dialog->widget);
        QObject::connect(timer, &QTimer::timeout, [dialog, timer_id] {
            if (!dialog->ended && dialog->proc)
                dialog->proc(dialog, DialogEvent::timer, timer_id, 0, dialog->user);
        });
    }
    timer->start(milliseconds < 0 ? 0 : milliseconds);
}

void dialog_kill_timer(UiDialog* dialog, int timer_id)
{
    auto it = dialog->timers.find(timer_id);
    if (it != dialog->timers.end())
        it->second->stop();
    dialog->manual.erase(timer_id);
}

bool dialog_has_control(UiDialog* dialog, int id)
{
    return dialog->find(id) != nullptr;
}

bool dialog_set_text(UiDialog* dialog, int id, const char* text)
{
    QWidget* w = dialog->widget_of(id);
    return w && set_control_text(w, from_utf8(text));
}

bool dialog_text(UiDialog* dialog, int id, char* buffer, size_t size)
{
    if (size == 0)
        return false;
    buffer[0] = '\0';
    QWidget* w = dialog->widget_of(id);
    if (!w)
        return false;
    const QByteArray text = control_text(w).toUtf8();
    size_t n = std::min(static_cast<size_t>(text.size()), size - 1);
    // Do not cut a multi-byte character in two.
    if (n < static_cast<size_t>(text.size()))
        while (n > 0 && (static_cast<unsigned char>(text[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return true;
}

std::string dialog_text(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    return w ? control_text(w).toStdString() : std::string();
}

bool dialog_set_int(UiDialog* dialog, int id, int value)
{
    QWidget* w = dialog->widget_of(id);
    return w && set_control_text(w, QString::number(value));
}

int dialog_int(UiDialog* dialog, int id, bool* ok)
{
    bool converted = false;
    int value = 0;
    if (QWidget* w = dialog->widget_of(id))
        value = control_text(w).trimmed().toInt(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

bool dialog_set_check(UiDialog* dialog, int id, int state)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog->widget_of(id));
    if (!button || !button->isCheckable())
        return false;
    button->setChecked(state != 0);
    return true;
}

int dialog_check(UiDialog* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog->widget_of(id));
    return button && button->isCheckable() && button->isChecked() ? 1 : 0;
}

bool dialog_clear_items(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    ++dialog->quiet;
    bool done = true;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->clear();
    else if (auto* list = qobject_cast<QListWidget*>(w))
        list->clear();
    else if (auto* tabs = dynamic_cast<TabControl*>(w))
        while (tabs->bar->count() > 0)
            tabs->bar->removeTab(0);
    else
        done = false;
    --dialog->quiet;
    return done;
}

int dialog_add_item(UiDialog* dialog, int id, const char* text)
{
    QWidget* w = dialog->widget_of(id);
    ++dialog->quiet;
    int index = -1;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->addItem(from_utf8(text));
        index = combo->count() - 1;
        // A drop list starts with nothing chosen, as the system's does.
        if (index == 0)
            combo->setCurrentIndex(-1);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->addItem(from_utf8(text));
        index = list->count() - 1;
    } else if (auto* tabs = dynamic_cast<TabControl*>(w)) {
        index = tabs->bar->addTab(from_utf8(text));
    }
    --dialog->quiet;
    return index;
}

int dialog_item_count(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->count();
    if (auto* tabs = dynamic_cast<TabControl*>(w))
        return tabs->bar->count();
    return 0;
}

std::string dialog_item_text(UiDialog* dialog, int id, int index)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && index >= 0 && index < combo->count())
        return combo->itemText(index).toStdString();
    if (auto* list = qobject_cast<QListWidget*>(w); list && index >= 0 && index < list->count())
        return list->item(index)->text().toStdString();
    if (auto* tabs = dynamic_cast<TabControl*>(w); tabs && index >= 0 && index < tabs->bar->count())
        return tabs->bar->tabText(index).toStdString();
    return {};
}

bool dialog_set_selection(UiDialog* dialog, int id, int index)
{
    QWidget* w = dialog->widget_of(id);
    ++dialog->quiet;
    bool done = false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        done = index >= -1 && index < combo->count();
        if (done)
            combo->setCurrentIndex(index);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        done = index >= -1 && index < list->count();
        if (done)
            list->setCurrentRow(index);
    } else if (auto* tabs = dynamic_cast<TabControl*>(w)) {
        done = index >= 0 && index < tabs->bar->count();
        if (done)
            tabs->bar->setCurrentIndex(index);
    }
    --dialog->quiet;
    return done;
}

int dialog_selection(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->currentRow();
    if (auto* tabs = dynamic_cast<TabControl*>(w))
        return tabs->bar->currentIndex();
    return -1;
}

bool dialog_enable(UiDialog* dialog, int id, bool enabled)
{
    QWidget* w = dialog->widget_of(id);
    if (w)
        w->setEnabled(enabled);
    return w != nullptr;
}

bool dialog_is_enabled(UiDialog* dialog, int id)
{
    // The control's own state, as a page that is disabled leaves its controls' states alone.
    QWidget* w = dialog->widget_of(id);
    return w && w->isEnabledTo(dialog->widget);
}

bool dialog_set_read_only(UiDialog* dialog, int id, bool read_only)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setReadOnly(read_only);
    else if (auto* multiline = qobject_cast<QPlainTextEdit*>(w))
        multiline->setReadOnly(read_only);
    else
        return false;
    return true;
}

bool dialog_is_read_only(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->isReadOnly();
    if (auto* multiline = qobject_cast<QPlainTextEdit*>(w))
        return multiline->isReadOnly();
    return false;
}

bool dialog_show(UiDialog* dialog, int id, bool visible)
{
    QWidget* w = dialog->widget_of(id);
    if (w)
        w->setHidden(!visible);
    return w != nullptr;
}

bool dialog_is_visible(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    return w && !w->isHidden();
}

bool dialog_set_focus(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (w)
        w->setFocus(Qt::OtherFocusReason);
    return w != nullptr;
}

int dialog_focus_id(UiDialog* dialog)
{
    return dialog->id_of(dialog->widget->focusWidget());
}

bool dialog_is_foreground(UiDialog* dialog)
{
    return QApplication::activeWindow() == dialog->widget->window();
}

int dialog_control_at(UiDialog* dialog, int screen_x, int screen_y)
{
    const QPoint local = dialog->widget->mapFromGlobal(QPoint(screen_x, screen_y));
    if (!dialog->widget->rect().contains(local))
        return 0;
    QWidget* w = dialog->widget->childAt(local);
    return w ? dialog->id_of(w) : 0;
}

void ui_cursor_position(int* x, int* y)
{
    if (test_cursor_position(x, y))
        return;
    const QPoint p = QCursor::pos();
    *x = p.x();
    *y = p.y();
}

void ui_test_activate(UiDialog* dialog)
{
    dialog->widget->activateWindow();
    QApplication::setActiveWindow(dialog->widget);
}

bool dialog_set_progress(UiDialog* dialog, int id, int percent)
{
    auto* bar = qobject_cast<QProgressBar*>(dialog->widget_of(id));
    if (bar)
        bar->setValue(std::clamp(percent, 0, 100));
    return bar != nullptr;
}

int dialog_progress(UiDialog* dialog, int id)
{
    auto* bar = qobject_cast<QProgressBar*>(dialog->widget_of(id));
    return bar ? bar->value() : -1;
}

bool dialog_set_default_button(UiDialog* dialog, int id)
{
    auto* chosen = qobject_cast<QPushButton*>(dialog->widget_of(id));
    if (!chosen)
        return false;
    for (const Control& c : dialog->controls)
        if (auto* button = qobject_cast<QPushButton*>(c.widget))
            button->setDefault(button == chosen);
    return true;
}

int dialog_default_button(UiDialog* dialog)
{
    for (const Control& c : dialog->controls)
        if (auto* button = qobject_cast<QPushButton*>(c.widget); button && button->isDefault())
            return c.id;
    return 0;
}

bool dialog_drop_down(UiDialog* dialog, int id, bool dropped)
{
    auto* combo = qobject_cast<QComboBox*>(dialog->widget_of(id));
    if (!combo)
        return false;
    if (dropped)
        combo->showPopup();
    else
        combo->hidePopup();
    return true;
}

bool dialog_is_dropped_down(UiDialog* dialog, int id)
{
    auto* combo = qobject_cast<QComboBox*>(dialog->widget_of(id));
    return combo && combo->view() && combo->view()->isVisible();
}

bool dialog_scroll_to_end(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->end(false);
        return true;
    }
    return false;
}

bool dialog_control_rect(UiDialog* dialog, int id, ControlRect* rect)
{
    QWidget* w = dialog->widget_of(id);
    if (!w)
        return false;
    const QRect r = w->geometry();
    *rect = {r.x(), r.y(), r.width(), r.height()};
    return true;
}

bool dialog_move_control(UiDialog* dialog, int id, const ControlRect& rect)
{
    QWidget* w = dialog->widget_of(id);
    if (w)
        w->setGeometry(rect.x, rect.y, rect.width, rect.height);
    return w != nullptr;
}

UiDialog* dialog_create_page(UiDialog* dialog, int tab_id, const DialogSpec& spec, DialogProc proc, void* user)
{
    auto* tabs = dynamic_cast<TabControl*>(dialog->widget_of(tab_id));
    if (!tabs)
        return nullptr;
    auto page = std::make_unique<UiDialog>();
    UiDialog* p = page.get();
    p->parent = dialog;
    p->proc = proc;
    p->user = user;
    p->widget = new DialogWidget(p, tabs);
    p->widget->setWindowFlags(Qt::Widget);
    p->widget->hide();
    build_controls(*p, spec);
    const QRect area = tabs->display_area();
    p->widget->move(area.x() + (area.width() - p->widget->width()) / 2,
                    area.y() + (area.height() - p->widget->height()) / 2);
    dialog->pages.push_back(std::move(page));
    if (proc)
        proc(p, DialogEvent::init, 0, 0, user);
    return p;
}

void dialog_destroy_page(UiDialog* page)
{
    UiDialog* dialog = page ? page->parent : nullptr;
    if (!dialog)
        return;
    page->ended = true;
    delete page->widget;
    std::erase_if(dialog->pages, [page](const std::unique_ptr<UiDialog>& p) { return p.get() == page; });
}

UiDialog* dialog_parent(UiDialog* page)
{
    return page->parent;
}

void dialog_show_page(UiDialog* page, bool visible)
{
    page->widget->setVisible(visible);
    if (visible)
        page->widget->raise();
}

bool dialog_page_is_visible(UiDialog* page)
{
    return !page->widget->isHidden();
}

void dialog_enable_page(UiDialog* page, bool enabled)
{
    page->widget->setEnabled(enabled);
}

bool dialog_set_picture(UiDialog* dialog, int id, PicturePaint paint, void* user)
{
    auto* picture = dynamic_cast<PictureControl*>(dialog->widget_of(id));
    if (!picture)
        return false;
    picture->paint = paint;
    picture->user = user;
    picture->update();
    return true;
}

bool dialog_redraw(UiDialog* dialog, int id)
{
    auto* picture = dynamic_cast<PictureControl*>(dialog->widget_of(id));
    if (picture)
        picture->update();
    return picture != nullptr;
}

bool ui_test_press(UiDialog* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog->widget_of(id));
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool ui_test_choose(UiDialog* dialog, int id, int index)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
        dialog->command(id, notify_selection_changed);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(w); list && index >= 0 && index < list->count()) {
        list->setCurrentRow(index);
        return true;
    }
    if (auto* tabs = dynamic_cast<TabControl*>(w); tabs && index >= 0 && index < tabs->bar->count()) {
        tabs->bar->setCurrentIndex(index);
        return true;
    }
    return false;
}

bool ui_test_scrolled_to_end(UiDialog* dialog, int id)
{
    QWidget* w = dialog->widget_of(id);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return edit->verticalScrollBar()->value() == edit->verticalScrollBar()->maximum();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->cursorPosition() == edit->text().size();
    return false;
}

void ui_test_manual_timers(int64_t (*clock_ms)())
{
    manual_clock = clock_ms;
}

// An open dialog, or a page of one, that has not ended.
static bool still_open(UiDialog* d)
{
    if (UiDialog* parent = d->parent)
        return still_open(parent) && std::any_of(parent->pages.begin(), parent->pages.end(),
                                                 [d](const std::unique_ptr<UiDialog>& page) { return page.get() == d; });
    return std::find(open_dialogs.begin(), open_dialogs.end(), d) != open_dialogs.end() && !d->ended;
}

int ui_test_fire_due_timers()
{
    int fired = 0;
    if (!manual_clock)
        return 0;
    std::vector<UiDialog*> dialogs;
    for (UiDialog* d : open_dialogs) {
        dialogs.push_back(d);
        for (const std::unique_ptr<UiDialog>& page : d->pages)
            dialogs.push_back(page.get());
    }
    for (UiDialog* d : dialogs) {
        // A procedure may end its dialog or open another one: look the dialog up again each time.
        if (!still_open(d))
            continue;
        std::vector<int> due;
        const int64_t now = manual_clock();
        for (const auto& [timer_id, timer] : d->manual)
            if (timer.due_ms <= now)
                due.push_back(timer_id);
        for (int timer_id : due) {
            if (!still_open(d))
                break;
            auto it = d->manual.find(timer_id);
            if (it == d->manual.end())
                continue;
            it->second.due_ms = now + std::max(it->second.period_ms, 1);
            ++fired;
            if (d->proc)
                d->proc(d, DialogEvent::timer, timer_id, 0, d->user);
        }
    }
    return fired;
}

void ui_test_escape(UiDialog* dialog)
{
    dialog->widget->reject();
}

std::unique_ptr<gfx::Surface> ui_test_grab(UiDialog* dialog, int id)
{
    QWidget* w = id == 0 ? dialog->widget : dialog->widget_of(id);
    if (!w)
        return nullptr;
    return std::make_unique<gfx::ImageSurface>(w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
