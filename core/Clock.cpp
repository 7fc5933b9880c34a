/*
 * Converts between nominal and real milliseconds with one factor: real = nominal x scale.
 */
#include "core/Clock.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <cmath>

Clock::Clock(double timeScale)
    : m_scale(timeScale > 0 ? timeScale : 1.0)
{
    m_since.start();
}

void Clock::setTimeScale(double scale)
{
    // Nominal time so far is banked under the old scale before the scale changes; otherwise now()
    // would jump. At scale 0.01, 50 real ms count as 5000 nominal ms.
    m_nominalBefore = now();
    m_since.restart();
    m_scale = scale > 0 ? scale : 1.0;
}

qint64 Clock::now() const
{
    return m_nominalBefore + qint64(double(m_since.elapsed()) / m_scale);
}

int Clock::scaled(int nominalMs) const
{
    if (nominalMs <= 0)
        return 0;
    const double real = std::ceil(nominalMs * m_scale);
    // Clamped before the cast, as a large scale can exceed int.
    return real >= 2147483647.0 ? 2147483647 : std::max(1, int(real));
}

QCoro::Task<> Clock::delay(int nominalMs) const
{
    const int ms = scaled(nominalMs);
    if (ms <= 0)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
