#pragma once

#include <string>

class QWidget;

// The company selected when a declaration window's rows were pasted or opened. The rows are one
// company's: choosing another on the main window afterwards must not send them out under its RIF
// without a word.
class RowsCompany {
  public:
    enum class Arrival { kPasted, kOpened };
    // Remembers the company selected now; nothing when none is.
    void Arrived(Arrival how);
    void Forget() { code_.clear(); }
    // True when the selected company is the rows' own or none was remembered. Otherwise one question
    // names both, with "Generar para <selected>" and "Cancelar" (the default): true, and the rows are
    // the selected company's from then on, only if the user goes on.
    bool ConfirmFor(QWidget* parent);

  private:
    std::string code_;  // empty: no company remembered
    std::string rif_;
    Arrival how_ = Arrival::kPasted;
};
