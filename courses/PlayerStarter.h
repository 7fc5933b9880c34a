#pragma once

#include <QCoro/QCoroTask>
#include <QString>

struct AppContext;
class Shell;

// StartKC: presses the course player's start links in tab 1's first frame.
// Best effort: a player without them gets no click, and the study cycle
// reopens a course whose progress does not move.
class PlayerStarter {
public:
    PlayerStarter(AppContext& ctx, Shell& shell);

    // Three passes (play image, gray enter image, "进入课程"); always true.
    QCoro::Task<bool> StartKC();

private:
    QCoro::Task<> pass(QString needle, bool inMarkup, int waitMs);

    AppContext& m_ctx;
    Shell& m_shell;
};
