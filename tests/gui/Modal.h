#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/Form.h"

// Runs show, which shows form modally (its ShowModal, or a click on the button that opens it), and
// does action once form is the active modal window. Gives what show returned, or nothing when action
// left form open: a failsafe then cancels the showing, so a test never hangs in the modal loop. A
// form that never became modal is a test failure.
inline std::optional<ModalResult> RunWhileModal(Form* form, const std::function<ModalResult()>& show,
                                                const std::function<void()>& action) {
    bool acted = false;
    QTimer act;
    act.setInterval(1);
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (acted || QApplication::activeModalWidget() != form) return;
        acted = true;
        QApplication::setActiveWindow(form);
        action();
    });
    bool stuck = false;
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        stuck = true;
        form->SetModalResult(ModalResult::Cancel);
    });
    act.start();
    failsafe.start(2000);
    const ModalResult result = show();
    EXPECT_TRUE(acted) << "the window was not shown modally";
    if (stuck) return std::nullopt;
    return result;
}

// The same for form's own ShowModal.
inline std::optional<ModalResult> ShowModalAnd(Form* form, const std::function<void()>& action) {
    return RunWhileModal(
        form, [form] { return form->ShowModal(); }, action);
}
