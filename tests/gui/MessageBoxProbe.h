#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <utility>

// Answers a real message box, which runs a loop of its own: while the probe lives, it looks every
// 10 ms for the active modal QMessageBox and hands the first it finds to answer, which reads it and
// clicks one of its buttons.
class MessageBoxProbe {
  public:
    explicit MessageBoxProbe(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer_.stop();
            answer_(box);
        });
        timer_.start();
    }
    MessageBoxProbe(const MessageBoxProbe&) = delete;
    MessageBoxProbe& operator=(const MessageBoxProbe&) = delete;

  private:
    std::function<void(QMessageBox*)> answer_;
    QTimer timer_;
};
