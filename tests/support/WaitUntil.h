#pragma once
// Runs the event loop until a condition holds, so that a test waits for what it needs rather than
// for a time that a loaded machine may not keep.

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Whether `done` came to hold before the deadline.
inline bool WaitUntil(const std::function<bool()>& done, int deadlineMs = 10000)
{
    const QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}
