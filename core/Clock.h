#pragma once

#include <QCoro/QCoroTask>

// All waits and timer intervals go through the clock so that one time scale
// can shrink a study run of hours into seconds (tests, demo).
class Clock {
public:
    explicit Clock(double timeScale = 1.0);

    double timeScale() const { return m_scale; }
    void setTimeScale(double scale);

    // Real milliseconds for a nominal interval; never below 1 for a positive one.
    int scaled(int nominalMs) const;

    // Suspends the calling coroutine; 0 or less returns at once.
    QCoro::Task<> delay(int nominalMs) const;

private:
    double m_scale;
};
