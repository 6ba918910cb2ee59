#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPlainTextEdit;
class QWidget;

// The windows are drawn for a narrow 8-point sans font 11 pixels high. DejaVu Sans Condensed
// (fonts-dejavu-extra) stands in, DejaVu Sans when it is missing; heights are in pixels.
inline constexpr int kDefaultFontHeight = 11;
QFont UiFont(int pixelHeight, bool bold = false);

// Colours by the names the layouts use: "clBtnFace", "clWindow", "clGradientInactiveCaption",
// "clInactiveCaption", "clSkyBlue", or "#rrggbb". An unknown name gives an invalid colour.
QColor NamedColor(const QString& name);

// Applies the look properties a layout may put on any widget under root (root included):
//   fontHeight (int, pixels) and fontBold (bool): an own font;
//   color (name as above): the widget's background, filled.
void ApplyLook(QWidget* root);

// Lines a text shows as a table, their cells separated by TABs, in columns: a tab stop after each column,
// as wide as its widest cell (the header's name, mostly) and a gap. The text no longer wraps, so that a
// row stays one line; a long one scrolls sideways. Set the text first.
void AlignTabColumns(QPlainTextEdit* text);
