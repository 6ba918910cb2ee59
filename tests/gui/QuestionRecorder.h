#pragma once

#include <string>
#include <vector>

#include "platform/Question.h"

// Answers every question while it lives with the button at index answer, and records each question's
// text and buttons. The default answer is the last button, the way back.
class QuestionRecorder {
  public:
    QuestionRecorder() {
        SetQuestionAnswerer(
            [this](QWidget*, const std::string& text, const std::vector<std::string>& buttons) {
                texts.push_back(text);
                this->buttons = buttons;
                return answer >= 0 ? answer : static_cast<int>(buttons.size()) - 1;
            });
    }
    ~QuestionRecorder() { SetQuestionAnswerer(nullptr); }
    QuestionRecorder(const QuestionRecorder&) = delete;
    QuestionRecorder& operator=(const QuestionRecorder&) = delete;

    int answer = -1;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;  // of the last question
};
