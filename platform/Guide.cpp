/*
 * Shows the user's guide in a single window, built at the first request and reused while it lives.
 * Building it loads the Markdown and gives each heading with text an anchor made by SectionAnchor;
 * ShowGuide then scrolls to the anchor asked for.
 */
#include "platform/Guide.h"

#include <QDialog>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<QDialog>& GuideWindow() {
    static QPointer<QDialog> window;
    return window;
}

// Every heading gets its anchor, so that the table of contents' links and each window's F1 reach it.
void NameSections(QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty()) continue;
        QTextCursor heading(block);
        // Selects the heading's whole text; merging adds the anchor and keeps the rest of its
        // format.
        heading.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({SectionAnchor(block.text())});
        heading.mergeCharFormat(anchor);
    }
}

QDialog* MakeGuideWindow(QWidget* owner) {
    auto* window = new QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setObjectName("V_Ayuda");
    window->setWindowTitle(QString::fromUtf8("Guía de Morvak Anexo"));
    auto* text = new QTextBrowser(window);
    text->setObjectName("Guia");
    text->setAccessibleName(QString::fromUtf8("Guía de uso"));
    text->setOpenExternalLinks(true);
    text->setSource(QUrl(QString::fromLatin1(kGuideUrl)), QTextDocument::MarkdownResource);
    // Must follow setSource, which fills the document: anchors set earlier would be lost with the
    // old content.
    NameSections(text->document());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    window->resize(820, 640);
    return window;
}

}  // namespace

// Each space gives its own hyphen and other signs vanish, so "A & B" becomes "a--b". Accented
// letters stay.
QString SectionAnchor(const QString& title) {
    QString anchor;
    for (const QChar c : title.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_') {
            anchor += c;
        } else if (c.isSpace()) {
            anchor += u'-';
        }
    }
    return anchor;
}

void ShowGuide(QWidget* over, const QString& anchor) {
    QWidget* owner = over ? over->window() : nullptr;
    QPointer<QDialog>& window = GuideWindow();
    // The window is its owner's child and is deleted with it; the QPointer then reads null and a
    // new one is built.
    if (!window) {
        window = MakeGuideWindow(owner);
    } else if (window->parentWidget() != owner) {
        // The flags are passed again because setParent with a parent alone would turn the window
        // into an embedded child. It also hides the window, and show() below brings it back.
        window->setParent(owner, window->windowFlags());
    }
    window->show();
    window->raise();
    window->activateWindow();
    QTextBrowser* text = GuideText();
    if (anchor.isEmpty()) {
        text->moveCursor(QTextCursor::Start);
        text->ensureCursorVisible();
    } else {
        text->scrollToAnchor(anchor);
    }
}

QTextBrowser* GuideText() {
    return GuideWindow() ? GuideWindow()->findChild<QTextBrowser*>("Guia") : nullptr;
}
