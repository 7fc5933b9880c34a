/*
 * Keeps the portal's state in memory: users with their courses, login sessions and player tokens.
 * The constructor copies the scenario into user records; after that login() hands out a session
 * token, openPlayer() a player token, startPlayer() sets the player going, and heartbeat() turns
 * the time between beats into course progress. Times are simulated seconds from one shared clock,
 * so session age, credit and the open-player count can be compared with each other. The public
 * calls that touch users, sessions or players take one non-recursive mutex, while the private
 * helpers, setCourseFlag() aside, expect the caller to hold it.
 */
#include "PortalState.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Four 32-bit words fill the 16 bytes exactly, giving 32 hex digits. The buffer starts
// uninitialized, so its size and the word count must change together.
QString newToken()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

// `nextId` is passed by reference and runs on across lists, classes and users, so a course id is
// unique in the whole portal.
void addCourses(UserState& u, const std::vector<ScenarioCourse>& specs, int classIndex, int& nextId)
{
    for (const ScenarioCourse& spec : specs) {
        CourseState c;
        c.id = nextId++;
        c.classIndex = classIndex;
        c.spec = spec;
        c.playLink = spec.playLink;
        // Progress is kept as seconds, not as a percentage: a 2-minute course starting at 10% gets
        // 120 * 10 / 100 = 12 seconds.
        c.creditedSeconds = c.requiredSeconds() * spec.startPercent / 100.0;
        // A course that starts finished counts as completed at time 0; left at -1, the next
        // credit() would stamp it as completed just then.
        if (c.percent() >= 100)
            c.completedAt = 0;
        u.courses.push_back(c);
    }
}

} // namespace

// Rounds down, so 119 of 120 seconds reads 99% and a course is not finished early. The division
// relies on a positive required time, which the scenario parser enforces.
int CourseState::percent() const
{
    // The small epsilon keeps a starting 37% from reading 36% after rounding.
    const double p = std::floor(creditedSeconds / requiredSeconds() * 100.0 + 1e-9);
    return std::clamp(static_cast<int>(p), 0, 100);
}

// A negative stallAtPercent means no limit, and 0 stops credit from the start. credit() asks this
// before it adds, so the last beat may overshoot: with a limit of 50% on 120 seconds, a course at
// 59 seconds that earns 10 more stops at 69, which reads 57%.
bool CourseState::creditStopped() const
{
    return stalled || (spec.stallAtPercent >= 0 && percent() >= spec.stallAtPercent);
}

const CourseState* UserState::course(int id) const
{
    for (const CourseState& c : courses)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Casting const away is sound because this overload runs only on a non-const object. The pointer
// leads into the `courses` vector and would dangle if courses were added while it is held.
CourseState* UserState::course(int id)
{
    return const_cast<CourseState*>(std::as_const(*this).course(id));
}

// A course leaves this list as soon as it reads 100%, whereas classCourses() keeps finished ones.
std::vector<const CourseState*> UserState::listCourses() const
{
    std::vector<const CourseState*> out;
    for (const CourseState& c : courses)
        if (c.classIndex < 0 && c.percent() < 100)
            out.push_back(&c);
    return out;
}

std::vector<const CourseState*> UserState::classCourses(int classIndex) const
{
    std::vector<const CourseState*> out;
    for (const CourseState& c : courses)
        if (c.classIndex == classIndex)
            out.push_back(&c);
    return out;
}

PortalState::PortalState(const Scenario& scenario, const SimClock& clock)
    : m_clock(clock)
    , m_sessionSeconds(scenario.sessionMinutes * 60.0)
    , m_heartbeatSeconds(scenario.heartbeatSeconds)
{
    int nextId = 1;
    for (const ScenarioUser& su : scenario.users) {
        UserState u;
        u.account = su.account;
        u.password = su.password;
        u.displayName = su.displayName;
        addCourses(u, su.courses, -1, nextId);
        // The loop index ties the two vectors together: courses of class i carry classIndex i, and
        // userJson() uses that to look up the name in `classes`.
        for (int i = 0; i < int(su.classes.size()); ++i) {
            u.classes.push_back({ su.classes[i].name });
            addCourses(u, su.classes[i].courses, i, nextId);
        }
        m_users.push_back(u);
    }
}

// The caller must hold m_mutex and keep it while using the pointer.
UserState* PortalState::findUser(const QString& account)
{
    for (UserState& u : m_users)
        if (u.account == account)
            return &u;
    return nullptr;
}

// Sessions already open stay live; the new password matters from the next login on.
bool PortalState::setPassword(const QString& account, const QString& password)
{
    std::lock_guard lock(m_mutex);
    UserState* u = findUser(account);
    if (!u)
        return false;
    u->password = password;
    return true;
}

void PortalState::refuseLogins(int times)
{
    std::lock_guard lock(m_mutex);
    // Sets the count anew instead of adding to what is left; a negative number clears it.
    m_loginsToRefuse = std::max(0, times);
}

const UserState* PortalState::findUser(const QString& account) const
{
    return const_cast<PortalState*>(this)->findUser(account);
}

std::optional<QString> PortalState::login(const QString& account, const QString& password)
{
    std::lock_guard lock(m_mutex);
    UserState* u = findUser(account);
    if (!u) {
        ++m_unknownLogins;
        return std::nullopt;
    }
    // Only a right password uses up a refusal. After refuseLogins(2), the tries wrong, right,
    // right, right fail three times and then succeed, with loginsFailed at 3.
    if (u->password != password || m_loginsToRefuse > 0) {
        if (u->password == password)
            --m_loginsToRefuse;
        ++u->loginsFailed;
        return std::nullopt;
    }
    ++u->loginsOk;
    const QString token = newToken();
    // Earlier sessions of the account are left alone, so a user can hold several at once.
    m_sessions[token] = Session { account, m_clock.now(), false };
    return token;
}

void PortalState::logout(const QString& token)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(token);
}

// Age counts from the login, and activity does not extend it: with 30 minutes a session is live at
// 1799 simulated seconds and over at 1800. A limit of 0 or less means that age never ends it.
bool PortalState::sessionLive(const Session& s) const
{
    if (s.ended)
        return false;
    return m_sessionSeconds <= 0 || m_clock.now() - s.loginAt < m_sessionSeconds;
}

std::optional<QString> PortalState::sessionUser(const QString& token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end() || !sessionLive(it->second))
        return std::nullopt;
    return it->second.account;
}

bool PortalState::expireUser(const QString& account)
{
    std::lock_guard lock(m_mutex);
    if (!findUser(account))
        return false;
    // Marks the sessions as ended and leaves them in the map; logout() is what erases one. The
    // result tells whether the account exists, not whether it had a session.
    for (auto& [token, s] : m_sessions)
        if (s.account == account)
            s.ended = true;
    return true;
}

std::optional<UserState> PortalState::user(const QString& account) const
{
    std::lock_guard lock(m_mutex);
    const UserState* u = findUser(account);
    if (!u)
        return std::nullopt;
    // Hands out a copy, so the caller can read it after the lock is gone while other threads go on
    // changing the original.
    return *u;
}

std::optional<QString> PortalState::openPlayer(const QString& account, int courseId)
{
    std::lock_guard lock(m_mutex);
    UserState* u = findUser(account);
    if (!u || !u->course(courseId))
        return std::nullopt;
    ++u->playClicks;
    ++u->course(courseId)->opens;
    u->course(courseId)->lastOpenAt = m_clock.now();
    const QString token = newToken();
    // The player is not started yet, and heartbeat() turns its beats away until startPlayer() has
    // run.
    m_players[token] = Player { account, courseId, false, -1 };
    return token;
}

std::optional<int> PortalState::playerCourse(const QString& playerToken) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_players.find(playerToken);
    if (it == m_players.end())
        return std::nullopt;
    return it->second.courseId;
}

bool PortalState::startPlayer(const QString& account, const QString& playerToken)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_players.find(playerToken);
    UserState* u = findUser(account);
    if (it == m_players.end() || !u || it->second.account != account)
        return false;
    ++u->startClicks;
    Player& p = it->second;
    // A repeated start counts as a click but keeps lastBeat, so it neither loses nor gains time.
    // Setting lastBeat at the first start keeps the wait between opening and starting from being
    // credited.
    if (!p.started) {
        p.started = true;
        p.lastBeat = m_clock.now();
    }
    return true;
}

// Taking the later of the two times stops two players of one course from earning the same seconds
// twice: if one was credited at 100 and the other, last heard at 95, beats at 103, the second
// earns 3 seconds, not 8.
void PortalState::credit(CourseState& course, Player& player, double now)
{
    // A page that was frozen (a dialog, a hidden tab) earns at most one window.
    const double from = std::max(player.lastBeat, course.lastCreditAt);
    const double delta = std::min(now - from, openWindowSeconds());
    // Moves on even when credit is stopped, so the stalled time is not made up for once the stall
    // is lifted.
    course.lastCreditAt = now;
    if (delta <= 0 || course.creditStopped())
        return;
    course.creditedSeconds = std::min(course.creditedSeconds + delta, course.requiredSeconds());
    if (course.completedAt < 0 && course.percent() >= 100)
        course.completedAt = now;
}

// Returns true when the session owns the player and the course exists, even if a guard withheld
// the credit. The guards are tried in order and the first that objects decides the counter, so
// such a beat is counted exactly once.
bool PortalState::heartbeat(
    const std::optional<QString>& liveAccount, const QString& playerToken, const Beat& beat)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_players.find(playerToken);
    if (it == m_players.end() || !it->second.started)
        return false;
    Player& p = it->second;
    const double now = m_clock.now();
    UserState* u = findUser(p.account);
    CourseState* c = u ? u->course(p.courseId) : nullptr;
    const bool live = liveAccount && *liveAccount == p.account;
    if (live && c) {
        const bool mediaMoved = beat.mediaPlayed && *beat.mediaPlayed > p.mediaPlayed;
        // Keeps the highest position seen, so jumping back earns nothing until the medium passes
        // it: of the reports 12, 12, 8, 13 the first and last count as movement.
        if (beat.mediaPlayed)
            p.mediaPlayed = std::max(p.mediaPlayed, *beat.mediaPlayed);
        const ScenarioCourse::Guards& g = c->spec.guards;
        if (g.media && !mediaMoved) {
            ++u->silentBeats;
        } else if (g.visible && !beat.visible) {
            ++u->hiddenBeats;
        } else if (g.questionMinutes > 0 && beat.asked) {
            ++u->askedBeats;
        } else {
            ++u->heartbeats;
            credit(*c, p, now);
        }
    }
    // Must come after credit(), which measures from the old value. It also moves for beats without
    // credit, so their time is lost instead of being paid out with the next good beat.
    p.lastBeat = now;
    return live && c;
}

// Serves both as the list of names playerEvent() accepts and as the keys userJson() reports, so a
// name added here works in both.
QStringList PortalState::playerEventNames()
{
    return { QStringLiteral("refused"), QStringLiteral("untrusted"), QStringLiteral("asked"),
        QStringLiteral("answered"), QStringLiteral("left"), QStringLiteral("hidden"),
        QStringLiteral("paused") };
}

bool PortalState::playerEvent(const QString& account, const QString& playerToken, const QString& what)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_players.find(playerToken);
    UserState* u = findUser(account);
    if (it == m_players.end() || !u || it->second.account != account || !playerEventNames().contains(what))
        return false;
    ++u->playerEvents[what];
    return true;
}

// Yields at least 200 even when questionMinutes is 0, which stands for no question, so callers
// must check for that first. It reads only the course passed in and needs no lock.
int PortalState::questionRealMs(const CourseState& course) const
{
    return std::max(200, int(m_clock.realMs(course.spec.guards.questionMinutes * 60000).count()));
}

// Takes the lock itself, so setPlayLink() and setStalled() must not, or they would deadlock.
bool PortalState::setCourseFlag(
    const QString& account, const QString& course, bool CourseState::*flag, bool on)
{
    std::lock_guard lock(m_mutex);
    UserState* u = findUser(account);
    if (!u)
        return false;
    bool found = false;
    for (CourseState& c : u->courses) {
        if (c.spec.name == course) {
            c.*flag = on;
            found = true;
        }
    }
    return found;
}

bool PortalState::setPlayLink(const QString& account, const QString& course, bool on)
{
    return setCourseFlag(account, course, &CourseState::playLink, on);
}

bool PortalState::setStalled(const QString& account, const QString& course, bool on)
{
    return setCourseFlag(account, course, &CourseState::stalled, on);
}

bool PortalState::setPercent(const QString& account, const QString& course, int percent)
{
    std::lock_guard lock(m_mutex);
    UserState* u = findUser(account);
    if (!u)
        return false;
    bool found = false;
    for (CourseState& c : u->courses) {
        if (c.spec.name == course) {
            c.creditedSeconds = c.requiredSeconds() * std::clamp(percent, 0, 100) / 100.0;
            // Dropping below 100% clears the completion time, so credit() can stamp it again when
            // the course is finished a second time.
            c.completedAt = c.percent() >= 100 ? m_clock.now() : -1;
            found = true;
        }
    }
    return found;
}

int PortalState::heartbeatRealMs() const
{
    // Very small scales would otherwise flood the server with requests.
    return std::max(200, int(m_clock.realMs(m_heartbeatSeconds * 1000).count()));
}

// Allows three missed beats, measured by whichever is longer, the nominal interval or the real one
// after its floor. If one real second makes 60 simulated ones and a beat is due every 10, the
// window is max(30, 180) = 180 seconds.
double PortalState::openWindowSeconds() const
{
    // Chromium stretches timers of hidden pages to about one a second.
    const int realMs = std::max(heartbeatRealMs(), 1000);
    return std::max(3 * m_heartbeatSeconds, 3 * m_clock.simulatedSeconds(std::chrono::milliseconds(realMs)));
}

// Closing a player is not recorded, so one counts as open while its last beat lies within the
// window, and entries stay in the map afterwards.
int PortalState::playersOpen(const QString& account) const
{
    const double now = m_clock.now();
    int n = 0;
    for (const auto& [token, p] : m_players)
        if (p.account == account && p.started && now - p.lastBeat <= openWindowSeconds())
            ++n;
    return n;
}

QJsonObject PortalState::userJson(const UserState& u) const
{
    QJsonObject events;
    // Walks the full name list so that events which never happened show up as 0 instead of being
    // absent.
    for (const QString& name : playerEventNames()) {
        const auto e = u.playerEvents.find(name);
        events.insert(name, e == u.playerEvents.end() ? 0 : e->second);
    }
    QJsonArray courses;
    // "stalled" reports creditStopped(), so it is true for the scenario's percentage limit as well
    // as for the switch.
    for (const CourseState& c : u.courses) {
        courses.append(QJsonObject {
            { QStringLiteral("id"), c.id },
            { QStringLiteral("name"), c.spec.name },
            { QStringLiteral("class"), c.classIndex < 0 ? QString() : u.classes[c.classIndex].name },
            { QStringLiteral("requiredMinutes"), c.spec.requiredMinutes },
            { QStringLiteral("creditedSeconds"), c.creditedSeconds },
            { QStringLiteral("progress"), c.percent() },
            { QStringLiteral("stalled"), c.creditStopped() },
            { QStringLiteral("opens"), c.opens },
            { QStringLiteral("lastOpenAt"), c.lastOpenAt },
            { QStringLiteral("completedAt"), c.completedAt },
        });
    }
    bool live = false;
    for (const auto& [token, s] : m_sessions)
        live = live || (s.account == u.account && sessionLive(s));
    return QJsonObject {
        { QStringLiteral("displayName"), u.displayName },
        { QStringLiteral("loginsOk"), u.loginsOk },
        { QStringLiteral("loginsFailed"), u.loginsFailed },
        { QStringLiteral("playClicks"), u.playClicks },
        { QStringLiteral("startClicks"), u.startClicks },
        { QStringLiteral("heartbeats"), u.heartbeats },
        { QStringLiteral("silentBeats"), u.silentBeats },
        { QStringLiteral("hiddenBeats"), u.hiddenBeats },
        { QStringLiteral("askedBeats"), u.askedBeats },
        { QStringLiteral("playerEvents"), events },
        { QStringLiteral("playersOpen"), playersOpen(u.account) },
        { QStringLiteral("sessionLive"), live },
        { QStringLiteral("courses"), courses },
    };
}

QJsonObject PortalState::toJson() const
{
    // One lock spans all users, so the counts in a report belong to the same moment.
    std::lock_guard lock(m_mutex);
    QJsonObject users;
    for (const UserState& u : m_users)
        users.insert(u.account, userJson(u));
    return QJsonObject {
        { QStringLiteral("simSeconds"), m_clock.now() },
        { QStringLiteral("timeScale"), m_clock.scale() },
        { QStringLiteral("unknownLogins"), m_unknownLogins },
        { QStringLiteral("users"), users },
    };
}
