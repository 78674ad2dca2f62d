#include "platform/ui/document_window.h"

#include <string>

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "platform/ui/qt_bridge.h"

namespace {

QPointer<QTextBrowser> document_window;
std::string shown_text;

}  // namespace

bool ui_show_document(UiWindow* owner, const char* html_path)
{
    const QString path = from_utf8(html_path);
    if (!QFile(path).open(QIODevice::ReadOnly))
        return false;
    if (document_window.isNull()) {
        document_window = new QTextBrowser(to_widget(owner));
        document_window->setWindowFlag(Qt::Window);
        document_window->setAttribute(Qt::WA_DeleteOnClose);
        document_window->setOpenExternalLinks(true);
        document_window->resize(720, 560);
    }
    document_window->setSource(QUrl::fromLocalFile(path));
    document_window->setWindowTitle(document_window->documentTitle());
    document_window->show();
    document_window->raise();
    document_window->activateWindow();
    return true;
}

const char* ui_document_window_text()
{
    shown_text = document_window.isNull() ? std::string() : document_window->toPlainText().toStdString();
    return shown_text.c_str();
}
