#pragma once

#include "browser/Workspace.h"
#include "courses/CoursePage.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class StudyDisplay;
struct PageLink;
struct StudySession;

// How long opening a course waits for its player before pressing its start links.
struct OpenWait {
    int baseMs = 0;
    bool paced = false; // lengthened by the network-speed choice and announced as such
    QString status; // what the status bar says meanwhile (fixed waits)

    static OpenWait tenSeconds(); // "软件暂停10秒，请耐心等候。"
    static OpenWait quietTenSeconds(); // the same wait without a word
    static OpenWait network(int baseMs);
};

enum class OpenOutcome {
    Opened, // clicked, waited, player started
    NoPlayLink, // tab 0 has no play link: nothing clicked, the player's start links pressed all the same
    NoSuchLink, // tab 0 has no document or no such link: nothing was done
    ClickFailed, // the click failed (logged); the player was not started
};

// Opens a course the way both study modes do: click its link in tab 0 (the
// portal opens the player in tab 1), show its name, wait, start the player;
// and the first half of reopening a stalled course. A failed page call is
// logged under the caller's `context`.
class CourseOpener {
public:
    CourseOpener(Workspace workspace, StudySession& session, StudyDisplay& display);

    // Link number `link` of tab 0; `name` goes to the study panel once clicked.
    QCoro::Task<OpenOutcome> open(int link, QString name, OpenWait wait, QString context);
    // The first "播放" link of tab 0; with none the player is started on what tab 1 shows.
    QCoro::Task<OpenOutcome> openFirstPlayLink(OpenWait wait, QString context);
    // Clicks link `link` of tab 0 and waits for the player it opens, leaving
    // its start links unpressed: for a look at the player before it starts.
    QCoro::Task<OpenOutcome> openPlayer(int link, OpenWait wait, QString context);
    // Which start links these links of the player's first frame hold, named
    // as they are recognised, in the order startPlayer presses them.
    static QStringList startLinksIn(const QList<PageLink>& links);
    // Presses the player's start links in tab 1's first frame (play image, gray
    // enter image, "进入课程"). Best effort: a player without them gets no click,
    // and the study cycle reopens a course whose progress does not move. The
    // session notes when it ended.
    QCoro::Task<> startPlayer();
    // Says that the course stood still and closes its player.
    QCoro::Task<> closeStalledPlayer();

    // The study panel's course and its study seconds, begun anew.
    void showCourse(const QString& name);
    void restartStudySeconds();

private:
    QCoro::Task<OpenOutcome> clickAndStart(
        int link, std::optional<QString> name, OpenWait wait, QString context);
    QCoro::Task<OpenOutcome> clickAndWait(
        int link, std::optional<QString> name, OpenWait wait, QString context);
    QCoro::Task<> wait(OpenWait wait);
    QCoro::Task<> pressStartLink(QString needle, bool inMarkup, int waitMs);

    Workspace m_ws;
    StudySession& m_session;
    StudyDisplay& m_display;
    CoursePage m_page;
};
