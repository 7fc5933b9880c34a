#pragma once

#include "Scenario.h"
#include "SimClock.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

struct CourseState {
    int id = 0;
    int classIndex = -1; // -1: the unfinished-courses list; else 0-based class
    ScenarioCourse spec;
    double creditedSeconds = 0;
    double lastCreditAt = -1;
    bool stalled = false; // switched by the control endpoint
    bool playLink = true; // from the scenario, switched by the control endpoint
    int opens = 0; // player page loads of this course
    double lastOpenAt = -1; // simulated seconds of the last of them
    double completedAt = -1; // simulated seconds at which progress reached 100%

    double requiredSeconds() const { return spec.requiredMinutes * 60.0; }
    int percent() const;
    QString percentText() const { return QString::number(percent()) + QLatin1Char('%'); }
    bool creditStopped() const;
};

struct ClassState {
    QString name;
};

struct UserState {
    QString account;
    QString password;
    QString displayName;
    std::vector<CourseState> courses; // list courses first, then class courses
    std::vector<ClassState> classes;
    int loginsOk = 0;
    int loginsFailed = 0;
    int playClicks = 0;
    int startClicks = 0;
    int heartbeats = 0;
    // Heartbeats a guarded player sent without credit: its medium stood
    // still, its page was hidden, its question waited for an answer.
    int silentBeats = 0;
    int hiddenBeats = 0;
    int askedBeats = 0;
    // What guarded players reported, by name: refused (a play() the engine
    // refused), untrusted (a click that was no user's), asked, answered,
    // left (the question's link away was followed), hidden (the page went
    // hidden), paused (the medium paused as the page was hidden or blurred).
    std::map<QString, int> playerEvents;

    const CourseState* course(int id) const;
    CourseState* course(int id);
    std::vector<const CourseState*> listCourses() const; // unfinished, in list order
    std::vector<const CourseState*> classCourses(int classIndex) const;
};

// Everything the portal remembers: learners, their courses, sessions and open
// players. Handlers run on the server's worker threads, so every member locks.
class PortalState {
public:
    PortalState(const Scenario& scenario, const SimClock& clock);

    // A session token, or nullopt (counted as a failed login when the account exists).
    std::optional<QString> login(const QString& account, const QString& password);
    void logout(const QString& token);
    // The account of a live session.
    std::optional<QString> sessionUser(const QString& token) const;
    bool expireUser(const QString& account);

    std::optional<UserState> user(const QString& account) const;
    // A player token for a course of this user (counted as a play click).
    std::optional<QString> openPlayer(const QString& account, int courseId);
    std::optional<int> playerCourse(const QString& playerToken) const;
    bool startPlayer(const QString& account, const QString& playerToken);
    // What a heartbeat reports of its page.
    struct Beat {
        std::optional<double> mediaPlayed; // seconds its medium has played so far
        bool visible = true;
        bool asked = false; // its question waits for an answer
    };
    // Credits time when `liveAccount` (the session's user, if any) owns the
    // player and the course's guards let the beat count.
    bool heartbeat(const std::optional<QString>& liveAccount, const QString& playerToken, const Beat& beat);
    // Counts a guarded player's event (see UserState::playerEvents).
    bool playerEvent(const QString& account, const QString& playerToken, const QString& what);
    static QStringList playerEventNames();
    // Real milliseconds before a course's player asks its question.
    int questionRealMs(const CourseState& course) const;

    bool setPassword(const QString& account, const QString& password);
    // The next `times` logins with the right password are refused all the same
    // (as a misread verification code would be).
    void refuseLogins(int times);
    bool setStalled(const QString& account, const QString& course, bool on);
    bool setPlayLink(const QString& account, const QString& course, bool on);
    bool setPercent(const QString& account, const QString& course, int percent);

    // Real milliseconds between a player's heartbeats.
    int heartbeatRealMs() const;
    QJsonObject toJson() const;

private:
    // Sets a switch of every course of that name the user has; false when there is none.
    bool setCourseFlag(const QString& account, const QString& course, bool CourseState::*flag, bool on);
    struct Session {
        QString account;
        double loginAt = 0;
        bool ended = false;
    };
    struct Player {
        QString account;
        int courseId = 0;
        bool started = false;
        double lastBeat = -1;
        double mediaPlayed = 0;
    };

    bool sessionLive(const Session& s) const;
    double openWindowSeconds() const;
    int playersOpen(const QString& account) const;
    void credit(CourseState& course, Player& player, double now);
    UserState* findUser(const QString& account);
    const UserState* findUser(const QString& account) const;
    QJsonObject userJson(const UserState& u) const;

    const SimClock& m_clock;
    const double m_sessionSeconds;
    const double m_heartbeatSeconds;
    mutable std::mutex m_mutex;
    std::vector<UserState> m_users;
    std::map<QString, Session> m_sessions;
    std::map<QString, Player> m_players;
    int m_unknownLogins = 0;
    int m_loginsToRefuse = 0;
};
