#include "platform/ui/document_window.h"

#include <string>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ui/qt_bridge.h"

namespace {

// The name a link "#name" gives a heading: its text in small letters, without the marks that are
// neither letters, digits, blanks, hyphens nor underscores, each blank a hyphen; a name already
// given takes "-1", "-2", ... after it.
QString heading_name(const QString& text, QSet<QString>& taken)
{
    static const QRegularExpression marks(QStringLiteral("[^\\w\\- ]"));
    const QString base = text.toLower().remove(marks).replace(QLatin1Char(' '), QLatin1Char('-'));
    QString name = base;
    for (int n = 1; taken.contains(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    taken.insert(name);
    return name;
}

// Gives every heading that has no anchor of its own the name its links use, so that a link to
// "#calling-rules" finds "Calling rules".
void name_headings(QTextDocument& document)
{
    QSet<QString> taken;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QTextCursor heading(block);
        heading.movePosition(QTextCursor::NextCharacter);
        if (heading.charFormat().isAnchor())
            continue;
        heading.movePosition(QTextCursor::StartOfBlock);
        heading.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({heading_name(block.text(), taken)});
        heading.mergeCharFormat(anchor);
    }
}

// The text of the document's first heading; empty when it has none.
QString first_heading(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && !block.text().isEmpty())
            return block.text();
    }
    return {};
}

bool is_markdown(const QUrl& address)
{
    const QString path = address.path();
    return path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".markdown"), Qt::CaseInsensitive);
}

// A Markdown page as HTML with its headings named and its first heading as its title. It is made
// apart from the window, which would lay the page out again after every block the import adds
// (seconds for the script reference).
QString markdown_page(const QByteArray& text)
{
    QTextDocument page;
    page.setMarkdown(QString::fromUtf8(text));
    name_headings(page);
    page.setMetaInformation(QTextDocument::DocumentTitle, first_heading(page));
    return page.toHtml();
}

// The browser of the guide window: it shows a Markdown page as the HTML made of it, so that links
// find its headings and the way back shows it again the same way.
class GUIDE_BROWSER : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant loaded = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || !is_markdown(name) || loaded.typeId() != QMetaType::QByteArray)
            return loaded;
        return markdown_page(loaded.toByteArray());
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        QTextBrowser::doSetSource(name, is_markdown(name) ? QTextDocument::HtmlResource : type);
    }
};

// The page's own title, else its file name.
QString page_title(const QTextBrowser& browser)
{
    const QString title = browser.documentTitle();
    return title.isEmpty() ? QFileInfo(browser.source().path()).fileName() : title;
}

struct GUIDE_WINDOW {
    QPointer<QWidget> window;
    GUIDE_BROWSER* browser = nullptr;
    QPushButton* back = nullptr;
};

GUIDE_WINDOW guide;
std::string shown_text;
std::string shown_title;
std::string top_line;

// A window with a Back button (also Alt+Left, as the browser takes it) over the browser.
void make_guide_window(UiWindow* owner)
{
    auto* window = new QWidget(to_widget(owner), Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* browser = new GUIDE_BROWSER(window);
    browser->setOpenExternalLinks(true);
    auto* back = new QPushButton(QStringLiteral("Back"), window);
    back->setToolTip(QStringLiteral("The page or place shown before (Alt+Left)"));
    back->setEnabled(false);
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(browser, &QTextBrowser::sourceChanged, window,
                     [window, browser] { window->setWindowTitle(page_title(*browser)); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(buttons);
    layout->addWidget(browser);
    window->resize(720, 560);
    guide = {window, browser, back};
}

bool guide_open() { return !guide.window.isNull(); }

}  // namespace

bool ui_show_document(UiWindow* owner, const char* html_path)
{
    const QString path = from_utf8(html_path);
    if (!QFile(path).open(QIODevice::ReadOnly))
        return false;
    if (!guide_open())
        make_guide_window(owner);
    guide.browser->setSource(QUrl::fromLocalFile(path));
    guide.window->show();
    guide.window->raise();
    guide.window->activateWindow();
    return true;
}

const char* ui_document_window_text()
{
    shown_text = guide_open() ? guide.browser->toPlainText().toStdString() : std::string();
    return shown_text.c_str();
}

const char* ui_document_window_title()
{
    shown_title = guide_open() ? guide.window->windowTitle().toStdString() : std::string();
    return shown_title.c_str();
}

const char* ui_document_window_top_line()
{
    top_line.clear();
    if (guide_open())
        top_line = guide.browser->cursorForPosition(QPoint(4, 4)).block().text().toStdString();
    return top_line.c_str();
}

bool ui_document_window_click(const char* text)
{
    if (!guide_open())
        return false;
    const QTextCursor found = guide.browser->document()->find(from_utf8(text), 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    guide.browser->setTextCursor(found);
    guide.browser->ensureCursorVisible();
    QWidget* viewport = guide.browser->viewport();
    const QPointF at = guide.browser->cursorRect(found).center() - QPointF(2, 0);
    const QPointF global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
    return true;
}

void ui_document_window_back(bool by_key)
{
    if (!guide_open())
        return;
    if (!by_key) {
        guide.back->click();
        return;
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QApplication::sendEvent(guide.browser, &key);
}
