// File and folder choosers over QFileDialog (Qt's own widgets, so tests can drive them).
#include "platform/ui/file_chooser.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "platform/ui/dialog.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"

namespace {

// "Name\0pattern;pattern\0Name\0pattern\0\0" -> "Name (pattern pattern)" entries.
QStringList name_filters(const char* filter)
{
    QStringList result;
    if (!filter)
        return result;
    const char* p = filter;
    while (*p) {
        const QString name = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        if (!*p)
            break;
        QString patterns = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        patterns.replace(';', ' ');
        // "*.*" means every file, also those without a dot.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString shown = name;
        shown.replace('(', '[').replace(')', ']');
        result << QStringLiteral("%1 (%2)").arg(shown, patterns);
    }
    return result;
}

class ChooserUnderTest : public ModalUnderTest {
public:
    ChooserUnderTest(QFileDialog* chooser, Kind kind, QString proposed)
        : chooser_(chooser), kind_(kind), proposed_(std::move(proposed))
    {
    }
    Kind kind() const override { return kind_; }
    std::string title() const override { return chooser_->windowTitle().toStdString(); }
    std::string text() const override { return proposed_.toStdString(); }
    unsigned style() const override { return 0; }
    int default_button() const override { return 0; }
    UiDialog* dialog() override { return nullptr; }
    bool press(int id) override
    {
        if (id != id_cancel)
            return false;
        chooser_->reject();
        return true;
    }
    bool select_filter(int index) override
    {
        const QStringList filters = chooser_->nameFilters();
        if (index < 0 || index >= filters.size())
            return false;
        chooser_->selectNameFilter(filters[index]);
        return true;
    }
    bool choose(const std::string& path) override
    {
        chosen_ = QStringList{QString::fromStdString(path)};
        static_cast<QDialog*>(chooser_)->done(QDialog::Accepted);
        return true;
    }
    bool choose_files(const std::vector<std::string>& paths) override
    {
        if (chooser_->fileMode() != QFileDialog::ExistingFiles || paths.empty())
            return false;
        chosen_.clear();
        for (const std::string& path : paths)
            chosen_ << QString::fromStdString(path);
        static_cast<QDialog*>(chooser_)->done(QDialog::Accepted);
        return true;
    }
    void cancel() override { chooser_->reject(); }
    const QStringList& chosen() const { return chosen_; }

private:
    QFileDialog* chooser_;
    Kind kind_;
    QString proposed_;
    QStringList chosen_;
};

// Runs the chooser; the chosen paths, none when cancelled.
QStringList run_chooser(QFileDialog& chooser, ModalUnderTest::Kind kind, const QString& proposed,
                        const std::function<void(UiWindow*)>& on_shown)
{
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto view = std::make_shared<ChooserUnderTest>(&chooser, kind, proposed);
    if (on_shown)
        QTimer::singleShot(0, &chooser, [&chooser, on_shown] { on_shown(to_window(&chooser)); });
    notify_modal_opening(&chooser, view);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    if (!view->chosen().isEmpty())
        return view->chosen();
    return chooser.selectedFiles();
}

}  // namespace

bool ui_choose_file(UiWindow* owner, std::string& path, const FileChooserOptions& options)
{
    bool chosen = false;
    run_on_gui_thread([&] {
        const QString proposed = QString::fromStdString(path);
        QFileDialog chooser(to_widget(owner), from_utf8(options.title));
        chooser.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (options.save || !options.must_exist)
            chooser.setFileMode(QFileDialog::AnyFile);
        else
            chooser.setFileMode(options.chosen_files ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        chooser.setOption(QFileDialog::DontConfirmOverwrite, !options.confirm_overwrite);
        const QStringList filters = name_filters(options.filter);
        if (!filters.isEmpty()) {
            chooser.setNameFilters(filters);
            if (options.filter_index > 0 && options.filter_index < filters.size())
                chooser.selectNameFilter(filters[options.filter_index]);
        }
        if (options.initial_folder && *options.initial_folder)
            chooser.setDirectory(QString::fromUtf8(options.initial_folder));
        else if (!proposed.isEmpty())
            chooser.setDirectory(QFileInfo(proposed).absolutePath());
        if (!proposed.isEmpty())
            chooser.selectFile(QFileInfo(proposed).fileName());
        const QStringList result =
            run_chooser(chooser, ModalUnderTest::Kind::file_chooser, proposed, options.on_shown);
        if (!result.isEmpty() && !result.first().isEmpty()) {
            path = result.first().toStdString();
            if (options.chosen_files) {
                options.chosen_files->clear();
                for (const QString& file : result)
                    options.chosen_files->push_back(file.toStdString());
            }
            chosen = true;
            if (options.chosen_filter)
                *options.chosen_filter = std::max<int>(0, filters.indexOf(chooser.selectedNameFilter()));
        }
    });
    return chosen;
}

bool ui_choose_folder(UiWindow* owner, std::string& path, const char* title)
{
    bool chosen = false;
    run_on_gui_thread([&] {
        const QString proposed = QString::fromStdString(path);
        QFileDialog chooser(to_widget(owner), from_utf8(title));
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        if (!proposed.isEmpty())
            chooser.setDirectory(proposed);
        const QStringList chosen_folders =
            run_chooser(chooser, ModalUnderTest::Kind::folder_chooser, proposed, nullptr);
        QString result = chosen_folders.isEmpty() ? QString() : chosen_folders.first();
        while (result.size() > 1 && result.endsWith('/'))
            result.chop(1);
        if (!result.isEmpty()) {
            path = result.toStdString();
            chosen = true;
        }
    });
    return chosen;
}
