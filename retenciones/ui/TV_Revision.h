#pragma once

#include <QColor>
#include <functional>

#include "platform/Form.h"

class QLabel;
class QPushButton;
class QTableView;
class Findings;
class WithholdingsTable;

// What the user chose in the review dialog.
enum class ReviewChoice { kApply, kSaveAsIs, kCancel };

// The tints of cells with findings. A warm orange for errors and a light blue for avisos: the two
// stay apart for the common kinds of colour blindness, and black text keeps a contrast above 12:1
// on both.
inline const QColor kErrorTint(0xFF, 0xB5, 0x9E);
inline const QColor kAvisoTint(0xBF, 0xD9, 0xFF);

// "Revisión de la relación": the findings (errors first, the first kShown of them, with the count of
// the rest by kind) and three buttons: "Aplicar correcciones" (default, Enter), "Guardar así"
// (Alt+G) and "Cancelar" (Escape, and the close box).
class TV_Revision : public Form {
  public:
    static constexpr int kShown = 1000;

    TV_Revision(QWidget* parent, const Findings& review, const WithholdingsTable& table);

    ReviewChoice Choice() const { return choice_; }

    QLabel* Resumen;
    QTableView* Hallazgos;
    QPushButton* Aplicar;
    QPushButton* Guardar;
    QPushButton* Cancelar;

  private:
    void Choose(ReviewChoice choice);

    ReviewChoice choice_ = ReviewChoice::kCancel;
};

// Shows the dialog modally over parent and returns the choice. With an answerer installed, builds
// the dialog the same way and hands it to the answerer instead of showing it modally; the answerer
// presses a button (or nothing: Cancelar).
ReviewChoice ShowReview(QWidget* parent, const Findings& review, const WithholdingsTable& table);

// Tests answer the dialog instead of showing it; an empty function gives the real dialog back.
using ReviewDialogAnswerer = std::function<void(TV_Revision& dialog)>;
void SetReviewDialogAnswerer(ReviewDialogAnswerer answerer);
