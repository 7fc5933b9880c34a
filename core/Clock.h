#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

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

    // Nominal milliseconds since the clock was made: what the portal's time
    // has advanced by at this scale. Monotonic, never the wall clock.
    qint64 now() const;

private:
    double m_scale;
    QElapsedTimer m_since;
    qint64 m_nominalBefore = 0; // nominal time run up under earlier scales
};
