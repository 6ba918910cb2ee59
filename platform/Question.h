#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

// A question with buttons of its own, shown modally over parent with the application title and the
// question icon. Texts are UTF-8. Gives the index of the button chosen; Escape and the close box
// choose the last button, so that one should be the way back.
int AskQuestion(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons);

// Tests answer instead of showing the box; an empty function gives the real box back.
using QuestionAnswerer =
    std::function<int(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons)>;
void SetQuestionAnswerer(QuestionAnswerer answerer);
