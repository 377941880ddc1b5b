#pragma once
// Answers the next modal dialog of a kind the way a user would, from a timer, so that a test that
// opens one never hangs: the dialog is waited for up to a deadline, filled and accepted; when it does
// not come, or the filling throws, whatever modal dialog is up is closed all the same.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <functional>

template <class Dialog> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog&)> fill, int deadlineMs = 20000)
        : fill_(std::move(fill)), deadline_(deadlineMs)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~ModalAnswer() { timer_.stop(); }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Whether a dialog of the kind came and was accepted.
    bool Answered() const { return answered_; }

private:
    void poll()
    {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer_.stop();
            try {
                fill_(*dialog);
                answered_ = true;
                dialog->accept();
            } catch (...) {
                dialog->reject();
            }
            return;
        }
        if (!deadline_.hasExpired()) return;
        timer_.stop();
        if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
    }

    std::function<void(Dialog&)> fill_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    bool answered_ = false;
};
