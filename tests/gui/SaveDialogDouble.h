#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/SaveDialog.h"

// Answers every save dialog while it lives, with answer (a path, or nothing for cancel), and records
// the settings each dialog was shown with and the window it was shown over.
class SaveDialogDouble {
  public:
    explicit SaveDialogDouble(std::optional<std::string> answer = std::nullopt) : answer(std::move(answer)) {
        SetSaveDialogAnswerer([this](QWidget* parent, const SaveDialogSettings& settings) {
            shown.push_back(settings);
            parents.push_back(parent);
            return this->answer;
        });
    }
    ~SaveDialogDouble() { SetSaveDialogAnswerer(nullptr); }
    SaveDialogDouble(const SaveDialogDouble&) = delete;
    SaveDialogDouble& operator=(const SaveDialogDouble&) = delete;

    std::optional<std::string> answer;
    std::vector<SaveDialogSettings> shown;
    std::vector<QWidget*> parents;
};
