#pragma once

#include <algorithm>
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
                if (!passWith.empty()) {
                    const auto pass = std::find(buttons.begin(), buttons.end(), passWith);
                    if (pass != buttons.end()) {
                        passed.push_back(text);
                        return static_cast<int>(pass - buttons.begin());
                    }
                }
                texts.push_back(text);
                this->buttons = buttons;
                if (!answers.empty()) {
                    const int next = answers.front();
                    answers.erase(answers.begin());
                    return next;
                }
                return answer >= 0 ? answer : static_cast<int>(buttons.size()) - 1;
            });
    }
    ~QuestionRecorder() { SetQuestionAnswerer(nullptr); }
    QuestionRecorder(const QuestionRecorder&) = delete;
    QuestionRecorder& operator=(const QuestionRecorder&) = delete;

    // A question offering this button, when it is not empty, is not the one the test is about: it is
    // answered with that button and its text goes to passed instead.
    std::string passWith;
    std::vector<std::string> passed;

    // The answers to the next questions, in turn; then answer.
    std::vector<int> answers;
    int answer = -1;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;  // of the last question
};
