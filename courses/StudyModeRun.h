#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

enum class TickOutcome {
    GoesOn,
    Fault, // the tick could not read its courses or open one; the next tick tries again
    RunEnded,
};

// One auto-switch mode: how it starts, what each study tick does, and how it
// finds its courses again after the portal logged the learner out.
class StudyModeRun {
public:
    virtual ~StudyModeRun() = default;

    // Checks the page, settles the first course, opens it and starts its
    // player; a refusal or a cancel is told to the user and leaves the mode
    // unset. True when the mode started.
    virtual QCoro::Task<bool> start() = 0;
    // One tick after the course list was reloaded; `startedAt` is the clock
    // time (nominal ms) that list was asked for, which the stall rule measures from.
    // `stallSeen`: a quick look found the current course's text still for its
    // own stall time, so a text still unchanged is reopened now.
    virtual QCoro::Task<TickOutcome> tick(qint64 startedAt, bool stallSeen) = 0;
    // After a re-login that reached the login form: brings tab 0 back to
    // where the mode reads its courses. False when it could not.
    virtual QCoro::Task<bool> returnAfterRelogin() = 0;
    // After a successful re-login: the wait before the tick reads the page.
    virtual QCoro::Task<> waitAfterRelogin() = 0;
};
