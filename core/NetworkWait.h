#pragma once

#include "core/LogText.h"

#include <QCoro/QCoroTask>
#include <QString>

class Clock;
class Shell;

// "软件等待网页显示，软件暂停" + ms + "毫秒！": the nominal wait, whatever the scale.
QString waitText(int nominalMs);
LogText waitStatus(int nominalMs);

// Waits that last as long as the learner's pages take to show: a base plus a
// step times the factor (0, 1, 2, 3 or 8) of the network-speed choice 0..4.
// The course automation sets the choice (its dialog asks for it); the login
// and the course steps wait by it.
class NetworkWait {
public:
    static constexpr int kDefaultSpeed = 1;

    NetworkWait(const Clock& clock, Shell& shell);

    int speed() const { return m_speed; }
    void setSpeed(int choice);

    // base + step x factor, in nominal milliseconds.
    static int ms(int base, int step, int speed);
    int ms(int base, int step = 2000) const { return ms(base, step, m_speed); }

    // Shows prefix + waitText(ms) in the status bar, then waits that long.
    QCoro::Task<> announceAndWait(int base, QString prefix = {});
    // The same wait, without a word in the status bar.
    QCoro::Task<> quietWait(int base);

private:
    const Clock& m_clock;
    Shell& m_shell;
    int m_speed = kDefaultSpeed;
};
