#pragma once

#include <chrono>

// Simulated time: one simulated second lasts `scale` real seconds, the same
// meaning as kovrel's --time-scale, so both sides agree on what a minute is.
class SimClock {
public:
    explicit SimClock(double scale);

    double scale() const { return m_scale; }
    // Simulated seconds since the server started.
    double now() const;
    // Real duration of a simulated span.
    std::chrono::milliseconds realMs(double simulatedMs) const;
    // Simulated seconds of a real span.
    double simulatedSeconds(std::chrono::milliseconds real) const;

private:
    double m_scale;
    std::chrono::steady_clock::time_point m_start;
};
