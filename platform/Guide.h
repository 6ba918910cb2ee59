#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

// The user's guide (docs/guia-de-uso.md and its pictures) carried inside the program (":/ayuda"), shown
// by Qt's Markdown reader in a window of its own, on every system alike.

// Where the guide is inside the program.
inline constexpr char kGuideUrl[] = "qrc:/ayuda/guia-de-uso.md";

// A section's anchor as the guide's own table of contents writes it: the title in lower case, spaces
// as hyphens, without punctuation ("2. Configurar las empresas" is "2-configurar-las-empresas").
QString SectionAnchor(const QString& title);

// Shows the guide beside over's window, at the section with that anchor (its beginning when empty or
// unknown). The guide's window belongs to that window, so that a modal window does not block it.
void ShowGuide(QWidget* over, const QString& anchor);

// The text of the guide's window, once shown (for tests); null before.
QTextBrowser* GuideText();
