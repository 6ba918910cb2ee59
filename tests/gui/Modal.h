#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Form.h"

// Runs show, which shows form modally (its ShowModal, or a click on the button that opens it), and
// does steps in order, one each time form is the active modal window: a step that leaves it open is
// followed by the next one in the same showing, and one that closes it by the next one when it shows
// again. Gives what show returned and how many steps ran; no result when the window was left open: a
// failsafe then cancels the showing after failsafe_ms, so a test never hangs in the modal loop.
struct ModalSteps {
    std::optional<ModalResult> result;
    std::size_t done = 0;
};
inline ModalSteps RunModalSteps(Form* form, const std::function<ModalResult()>& show,
                                const std::vector<std::function<void()>>& steps, int failsafe_ms) {
    ModalSteps run;
    QTimer act;
    act.setInterval(1);
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (run.done >= steps.size() || QApplication::activeModalWidget() != form || !form->isVisible())
            return;
        QApplication::setActiveWindow(form);
        steps[run.done++]();
    });
    bool stuck = false;
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        stuck = true;
        form->SetModalResult(ModalResult::Cancel);
    });
    act.start();
    failsafe.start(failsafe_ms);
    const ModalResult result = show();
    if (!stuck) run.result = result;
    return run;
}

// Runs show as above and does action once form is the active modal window. Gives what show returned,
// or nothing when action left form open. A form that never became modal is a test failure.
inline std::optional<ModalResult> RunWhileModal(Form* form, const std::function<ModalResult()>& show,
                                                const std::function<void()>& action) {
    const ModalSteps run = RunModalSteps(form, show, {action}, 2000);
    EXPECT_EQ(run.done, 1u) << "the window was not shown modally";
    return run.result;
}

// The same for form's own ShowModal.
inline std::optional<ModalResult> ShowModalAnd(Form* form, const std::function<void()>& action) {
    return RunWhileModal(
        form, [form] { return form->ShowModal(); }, action);
}
