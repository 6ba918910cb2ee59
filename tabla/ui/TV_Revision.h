#pragma once

#include <QColor>
#include <QRect>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "platform/Form.h"

class QAbstractItemView;
class QLabel;
class QPushButton;
class QModelIndex;
class QTreeView;
class Findings;
class WithholdingsTable;

// What the user chose in the review dialog.
enum class ReviewChoice { kApply, kSaveAsIs, kCancel };

// The tints of cells with findings. A warm orange for errors and a light blue for avisos: the two
// stay apart for the common kinds of colour blindness, and black text keeps a contrast above 12:1
// on both.
inline const QColor kErrorTint(0xFF, 0xB5, 0x9E);
inline const QColor kAvisoTint(0xBF, 0xD9, 0xFF);

// Shows a finding's cell in the grid behind the dialog: the table's row and column, from 0. Gives where
// the cell is on the screen (empty when it is not shown), so that the dialog moves off it.
using ShowCellFunction = std::function<QRect(int row, int col)>;

// Selects grid's cell and scrolls it into view: where it is on the screen, or an empty rectangle when
// the grid has no such cell.
QRect ShowGridCell(QAbstractItemView* grid, int row, int col);

// "Revisión de la relación": the findings (errors first, the first kShown of them, with the count of
// the rest by kind) and four buttons. Routine conversions, two or more of one kind in one column (decimal
// commas, series prefixes), show as one line with their count, after the errors that need a person
// and before the avisos, expandable to their findings; the buttons are "Ver en la tabla" (Alt+V, or a
// double click on a finding: shows its cell through show_cell, moves the dialog off it and closes
// nothing), "Aplicar correcciones" (default, Enter), "Guardar así" (Alt+G) and "Cancelar" (Escape, and
// the close box). The list starts on the first finding's "Corrección"; Left and Right move between
// columns. Every finding's "Corrección" may be written over (F2, or typing on any of its columns; Enter
// ends the typing): "Aplicar correcciones" applies it with the others.
class TV_Revision : public Form {
  public:
    static constexpr int kShown = 1000;

    TV_Revision(QWidget* parent, const Findings& review, const WithholdingsTable& table,
                ShowCellFunction show_cell = {});

    ReviewChoice Choice() const { return choice_; }
    // The corrections the user wrote in the "Corrección" column, by finding index (for
    // ApplyCorrections); an emptied cell is an empty text.
    const std::map<std::size_t, std::string>& TypedCorrections() const { return typed_; }

    QLabel* Resumen;
    QTreeView* Hallazgos;
    QPushButton* Ver;
    QPushButton* Aplicar;
    QPushButton* Guardar;
    QPushButton* Cancelar;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Choose(ReviewChoice choice);
    // The cell of the finding on the list's line, if it has one.
    void ShowCellOf(const QModelIndex& line);
    // Moves the dialog above or below cell (screen coordinates) when it covers it.
    void MoveOff(const QRect& cell);

    ShowCellFunction show_cell_;
    std::map<std::size_t, std::string> typed_;

    ReviewChoice choice_ = ReviewChoice::kCancel;
};

// Shows the dialog modally over parent and returns the choice. With an answerer installed, builds
// the dialog the same way and hands it to the answerer instead of showing it modally; the answerer
// presses a button (or nothing: Cancelar).
// typed, when given, receives the corrections the user wrote (TypedCorrections).
ReviewChoice ShowReview(QWidget* parent, const Findings& review, const WithholdingsTable& table,
                        ShowCellFunction show_cell = {}, std::map<std::size_t, std::string>* typed = nullptr);

// Tests answer the dialog instead of showing it; an empty function gives the real dialog back.
using ReviewDialogAnswerer = std::function<void(TV_Revision& dialog)>;
void SetReviewDialogAnswerer(ReviewDialogAnswerer answerer);
