/*
 * Computes waits from the speed choice, announces them if asked, and leaves the scaling to the
 * clock. Clock and shell are held by reference and must outlive this object.
 */
#include "core/NetworkWait.h"

#include "core/Clock.h"
#include "core/Shell.h"

QString waitText(int nominalMs)
{
    return waitStatus(nominalMs).source();
}

LogText waitStatus(int nominalMs)
{
    return LogText::composed(
        QT_TRANSLATE_NOOP("Log", "软件等待网页显示，软件暂停%1毫秒！"), QString::number(nominalMs));
}

NetworkWait::NetworkWait(const Clock& clock, Shell& shell)
    : m_clock(clock)
    , m_shell(shell)
{
}

void NetworkWait::setSpeed(int choice)
{
    m_speed = choice >= 0 && choice <= 4 ? choice : kDefaultSpeed;
}

int NetworkWait::ms(int base, int step, int speed)
{
    static constexpr int factors[] = { 0, 1, 2, 3, 8 };
    const int factor = (speed >= 0 && speed <= 4) ? factors[speed] : 1;
    // With base 3000 and step 2000, choice 0 gives 3000 ms and choice 4 gives 3000 + 2000 x 8 =
    // 19000 ms.
    return base + step * factor;
}

QCoro::Task<> NetworkWait::announceAndWait(int base, QString prefix)
{
    const int wait = ms(base);
    m_shell.setStatus(LogText(prefix) + waitStatus(wait));
    co_await m_clock.delay(wait);
}

QCoro::Task<> NetworkWait::quietWait(int base)
{
    co_await m_clock.delay(ms(base));
}
