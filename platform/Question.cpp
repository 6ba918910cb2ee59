/*
 * Puts a question to the user in a modal message box, or passes it to a replacement function when
 * one is set, and reports the choice as an index into the caller's captions.
 */
#include "platform/Question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/Program.h"

namespace {
QuestionAnswerer& Answerer() {
    static QuestionAnswerer answerer;
    return answerer;
}
}  // namespace

int AskQuestion(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons) {
    if (Answerer()) return Answerer()(parent, text, buttons);
    // A null or hidden parent cannot own the box, so it then opens without an owner.
    QWidget* owner = parent && parent->isVisible() ? parent->window() : nullptr;
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> added;
    for (const std::string& caption : buttons) {
        added.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::ActionRole));
    }
    // No captions means nothing to choose: -1 comes back and no box is shown.
    if (added.empty()) return -1;
    box.setEscapeButton(added.back());
    box.setDefaultButton(added.back());
    box.exec();
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (box.clickedButton() == added[i]) return static_cast<int>(i);
    }
    return static_cast<int>(added.size()) - 1;
}

void SetQuestionAnswerer(QuestionAnswerer answerer) { Answerer() = std::move(answerer); }
