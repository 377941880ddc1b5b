#pragma once
// Answers a modal window from a timer that looks for it until a deadline. Whatever the check does,
// failures included, the window is closed on the way out, so that a test can never be left waiting
// on it.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

class ModalAnswer
{
public:
    using Pick = std::function<bool(QWidget*)>;
    using Answer = std::function<void(QWidget*)>;

    // `answer` runs once on the first visible modal window that `pick` takes; it closes the window
    // itself, or leaves it to be closed here when it recorded a failure. Past the deadline a
    // modal window that is not the one looked for is closed as a failure; callers that need the
    // window to have shown check Answered().
    ModalAnswer(Pick pick, Answer answer, int deadlineMs = 10000)
        : pick_(std::move(pick)), answer_(std::move(answer)), deadline_(deadlineMs)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }
    // The modal window whose object name is `objectName`.
    ModalAnswer(const QString& objectName, Answer answer, int deadlineMs = 10000)
        : ModalAnswer([objectName](QWidget* w) { return w->objectName() == objectName; }, std::move(answer),
                      deadlineMs)
    {
    }
    ~ModalAnswer() { timer_.stop(); }

    // The modal window of class `Dialog`, or of one derived from it.
    template <class Dialog> static Pick OfClass()
    {
        return [](QWidget* w) { return qobject_cast<Dialog*>(w) != nullptr; };
    }
    // Fills the dialog of class `Dialog` as a user does and accepts it; a filling that recorded a
    // failure leaves it to be closed here instead.
    template <class Dialog> static Answer Accepting(std::function<void(Dialog&)> fill)
    {
        return [fill = std::move(fill)](QWidget* w) {
            auto& dialog = *static_cast<Dialog*>(w);
            const int failuresBefore = Failures();
            fill(dialog);
            // Through QDialog: some dialogs keep their own accept() protected.
            if (Failures() == failuresBefore) static_cast<QDialog&>(dialog).accept();
        };
    }

    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool Answered() const { return answered_; }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && pick_(modal)) {
            timer_.stop();
            answered_ = true;
            QPointer<QWidget> window(modal);
            const int failuresBefore = Failures();
            answer_(modal);
            if (window && window->isVisible() && Failures() > failuresBefore) closeWindow(window);
            return;
        }
        if (!deadline_.hasExpired()) return;
        timer_.stop();
        // Another window holding the test: it goes, so the test goes on to its own checks.
        if (!modal) return;
        ADD_FAILURE() << "a modal window other than the expected one is up: "
                      << modal->objectName().toStdString();
        closeWindow(modal);
    }

    // The failures recorded so far by the running test: an earlier one must not pass for the
    // answer's own.
    static int Failures()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!test) return 0;
        const ::testing::TestResult* result = test->result();
        int failures = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).failed()) ++failures;
        return failures;
    }

    static void closeWindow(QWidget* window)
    {
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
            return;
        }
        window->close();
    }

    Pick pick_;
    Answer answer_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    bool answered_ = false;
};
