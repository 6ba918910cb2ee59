/*
 * Runs handlers so that an exception of any type ends in an error box and a false result, and puts
 * handlers for key releases behind the same guard.
 */
#include "platform/Guard.h"

#include <QKeyEvent>
#include <QWidget>
#include <exception>

#include "files/ErrorMessage.h"
#include "platform/ErrorBox.h"

bool RunGuarded(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        ShowErrorBox(parent, QString::fromStdString(ErrorMessageOf(std::current_exception())));
    }
    return false;
}

namespace {
class KeyReleaseFilter : public QObject {
  public:
    // control owns the filter, which goes with it. form_ is a plain pointer, so form must still
    // exist whenever a release arrives.
    KeyReleaseFilter(QWidget* control, QWidget* form, std::function<void()> handler)
        : QObject(control), form_(form), handler_(std::move(handler)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            RunGuarded(form_, handler_);
        }
        // Lets the control handle the release as well.
        return false;
    }

  private:
    QWidget* form_;
    std::function<void()> handler_;
};
}  // namespace

void OnKeyRelease(QWidget* control, QWidget* form, std::function<void()> handler) {
    control->installEventFilter(new KeyReleaseFilter(control, form, std::move(handler)));
}
