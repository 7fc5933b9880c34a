/*
 * Converts between real and simulated seconds with one factor: at scale 0.05 a simulated minute
 * lasts 3 real seconds. A scale of zero or less becomes 1, so the divisions stay defined.
 */
#include "SimClock.h"

#include <cmath>

SimClock::SimClock(double scale)
    : m_scale(scale > 0 ? scale : 1.0)
    , m_start(std::chrono::steady_clock::now())
{
}

double SimClock::now() const
{
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - m_start;
    return real.count() / m_scale;
}

std::chrono::milliseconds SimClock::realMs(double simulatedMs) const
{
    return std::chrono::milliseconds(std::llround(simulatedMs * m_scale));
}

double SimClock::simulatedSeconds(std::chrono::milliseconds real) const
{
    return real.count() / 1000.0 / m_scale;
}
