// The simulator's own behaviour over HTTP: it is the peer of every
// end-to-end test, so what kovrel relies on must really be there.
#include "support/SimServer.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

namespace {

// The outcome of one HTTP request, copied out of httplib's result. A status of 0 means that no
// answer came at all, for example because the connection was refused; runTimeFaults() waits for
// exactly that value. The body is kept twice: as raw bytes for binary or non-UTF-8 content, and
// decoded for the text checks.
struct Reply {
    int status = 0;
    QString body;
    QByteArray bytes;
    std::string contentType;
    std::string location;
};

// A cookie-keeping client, enough for one learner's session.
class Visitor {
public:
    explicit Visitor(int port)
        : m_client("127.0.0.1", port)
    {
        // The limit must stay well above the longest delay a test asks for, which is the one real
        // second in faults(). Otherwise a slow page would come back as status 0.
        m_client.set_read_timeout(20, 0);
    }

    Reply get(const QString& path) { return wrap(m_client.Get(path.toStdString(), headers())); }
    // Redirects are not followed, since httplib leaves that off by default. A successful login is
    // therefore seen as a bare 303 with its Location, and the test has to fetch the next page
    // itself.
    Reply post(const QString& path, const httplib::Params& form = {})
    {
        return wrap(m_client.Post(path.toStdString(), headers(), form));
    }
    // The field names are fixed to the simulator's default form. A scenario that renames the
    // account field needs a hand-written post(), as in renamedPageParts().
    Reply login(const QString& account, const QString& password)
    {
        return post(QStringLiteral("/portal/login.action"),
            { { "loginName", account.toStdString() }, { "pass", password.toStdString() } });
    }
    void forget() { m_cookie.clear(); }

private:
    // No Cookie header is sent until the server has set one, so a fresh Visitor is a client
    // without a session.
    httplib::Headers headers() const
    {
        return m_cookie.empty() ? httplib::Headers {} : httplib::Headers { { "Cookie", m_cookie } };
    }
    // Every request passes through here, which is how the session carries over from one call to
    // the next: a cookie set by any reply is sent with all later requests.
    Reply wrap(const httplib::Result& res)
    {
        Reply r;
        // A failed Result holds no response to dereference, so the default Reply with status 0 is
        // returned and the cookie is left alone. That lets a session be tried again after an
        // outage.
        if (!res)
            return r;
        r.status = res->status;
        r.bytes = QByteArray::fromStdString(res->body);
        r.body = QString::fromUtf8(r.bytes);
        r.contentType = res->get_header_value("Content-Type");
        r.location = res->get_header_value("Location");
        // Only the name=value pair goes back to the server, so attributes are cut off:
        // "JSESSIONID=abc; Path=/" is kept as "JSESSIONID=abc". Without a semicolon find() gives
        // npos and substr() keeps the whole string. A reply without Set-Cookie leaves the old
        // cookie in place.
        const std::string cookie = res->get_header_value("Set-Cookie");
        if (!cookie.empty())
            m_cookie = cookie.substr(0, cookie.find(';'));
        return r;
    }

    httplib::Client m_client;
    // The current name=value pair, empty before the first Set-Cookie. There is one slot, so a
    // newer cookie replaces the older one.
    std::string m_cookie;
};

// Removes the tags and puts nothing in their place, so texts from neighbouring elements run
// together: "<b>a</b><i>b</i>" becomes "ab". The callers rely on this when they search for phrases
// that span elements. Entities and white space stay as they are.
QString pageText(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(html).remove(tag);
}

bool isLoginPage(const QString& html)
{
    // The labels are looked up in the stripped text, but the id has to be looked up in the raw
    // HTML because stripping removes attributes. The spaces inside the labels are part of the
    // match.
    const QString t = pageText(html);
    return t.contains(QStringLiteral("用户名")) && t.contains(QStringLiteral("密   码"))
        && t.contains(QStringLiteral("登 录")) && html.contains(QStringLiteral("id=\"loginName\""));
}

bool isLoggedInPage(const QString& html, const QString& displayName)
{
    // The three phrases must appear in this order: the logout link, the greeting with the
    // learner's own name, then the yearly hours. Matching the name also proves that the session
    // belongs to the expected learner.
    const QString t = pageText(html);
    const int a = t.indexOf(QStringLiteral("退出系统"));
    const int b = t.indexOf(QStringLiteral("欢迎您:") + displayName + QStringLiteral("个人中心"));
    const int c = t.indexOf(QStringLiteral("每年规定总学时"));
    // Only the first index needs its own check. A missing greeting gives b = -1, which fails a <
    // b, and a missing last phrase gives c = -1, which fails b < c.
    return a >= 0 && a < b && b < c;
}

// Cell texts of the course table: row 0 caption, row 1 headings, then courses.
QList<QStringList> courseTable(const QString& html)
{
    // The table spans several lines, so the dot has to match newlines here. The row and cell
    // patterns lack that option and therefore need each row on a single line. The lazy quantifiers
    // stop at the nearest closing tag instead of swallowing everything up to the last one.
    static const QRegularExpression table(QStringLiteral("<table class=\"courses\">(.*?)</table>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"));
    QList<QStringList> rows;
    // Only the first course table is read. If there is none, captured(1) is empty, the loop finds
    // no rows and the result is an empty list, which listShrinksAtFull() uses to tell that the
    // table is gone.
    const auto t = table.match(html);
    for (auto r = row.globalMatch(t.captured(1)); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            cells << pageText(c.next().captured(1));
        rows << cells;
    }
    return rows;
}

// Takes the player's token out of the frame address in the player page. The start, heartbeat,
// event and leave requests are all addressed with it. The result is empty if the page holds no
// such address, for instance when it is the login page.
QString playerToken(const QString& playerHtml)
{
    static const QRegularExpression token(QStringLiteral("frame\\.action\\?player=([0-9a-f]+)"));
    return token.match(playerHtml).captured(1);
}

// The learners on the shared simulator. Tests that compare absolute counters need an account whose
// earlier use they know, so a new test should bring its own learner rather than borrow one. Long
// courses (100 minutes) cannot fill up during a test, while 0.05 minutes is 3 simulated seconds
// and is full after one beat.
const char* const kScenario = R"({
  "heartbeatSeconds": 5,
  "users": [
    {"account": "zhang", "password": "secret", "displayName": "张三",
     "courses": [{"name": "课程甲", "requiredMinutes": 2, "progress": 37}]},
    {"account": "wang", "password": "pw", "displayName": "王五",
     "courses": [{"name": "长课", "requiredMinutes": 100},
                 {"name": "停滞课", "requiredMinutes": 100, "stallAt": 0}]},
    {"account": "zhou", "password": "pw", "displayName": "周九",
     "courses": [{"name": "可见课", "requiredMinutes": 100, "guards": ["visible"]},
                 {"name": "提问课", "requiredMinutes": 100, "questionMinutes": 5, "questionButton": "我在学习"},
                 {"name": "防机课", "requiredMinutes": 100, "guards": ["trusted", "pause"]}]},
    {"account": "sun", "password": "pw", "displayName": "孙八",
     "courses": [{"name": "音频课", "requiredMinutes": 100, "guards": ["media"]}]},
    {"account": "qian", "password": "pw", "displayName": "钱六",
     "courses": [{"name": "过期课", "requiredMinutes": 100}]},
    {"account": "li", "password": "pw", "displayName": "李四",
     "courses": [{"name": "短课一", "requiredMinutes": 0.05}, {"name": "短课二", "requiredMinutes": 0.05, "open": "script"}]},
    {"account": "zhao", "password": "pw", "displayName": "赵七",
     "classes": [{"name": "专题班一", "courses": [{"name": "班课一", "requiredMinutes": 1, "progress": 100},
                                                 {"name": "班课二", "requiredMinutes": 1, "progress": 50, "marker": "flash",
                                                  "startLinks": ["text"], "objectFirst": true}]},
                 {"name": "专题班二", "courses": [{"name": "班课三", "requiredMinutes": 1}]}]}
  ]
})";

} // namespace

class TestPortalSim : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of their declaration, and the order matters here.
    // creditingNeedsStartedOpenPlayer() expects wang's playClicks to be exactly 1, so it must come
    // before stalledCourseEarnsNothing(), which opens another player for the same learner.
    void initTestCase();
    void login_data();
    void login();
    void pagesNeedSession_data();
    void pagesNeedSession();
    void creditingNeedsStartedOpenPlayer();
    void mediaPlayerCreditsOnlyWhileItsMediumPlays();
    void guardedBeatsCreditNothing_data();
    void guardedBeatsCreditNothing();
    void guardedPlayerMarkup();
    void stalledCourseEarnsNothing();
    void expiredSessionEarnsNothing();
    void sessionExpiresAfterMinutes();
    void listShrinksAtFull();
    void specialClasses();
    void renamedPageParts();
    void updatePage_data();
    void updatePage();
    void faults();
    void runTimeFaults();
    void recordsRequestHeaders();
    void badScenario_data();
    void badScenario();

private:
    // Looks the id up by name, so that tests need not know how the simulator numbers its courses.
    // A missing field would read as 0.
    int courseId(const QString& account, const QString& name)
    {
        return m_sim.course(account, name)["id"].toInt();
    }
    // The credit in simulated seconds, read from the simulator's own state and not from a page, so
    // fractions below one percent of progress are visible.
    double credited(const QString& account, const QString& name)
    {
        return m_sim.course(account, name)["creditedSeconds"].toDouble();
    }

    // One simulator process serves all tests that do not start their own, and its counters,
    // credits and sessions carry over from test to test. That is why many checks compare with a
    // reading taken beforehand.
    SimServer m_sim { kScenario };
};

void TestPortalSim::initTestCase()
{
    // When this fails, Qt Test skips the remaining test functions, so they need not check that the
    // simulator is running.
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
}

void TestPortalSim::login_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right password") << "zhang"
                                    << "secret" << true;
    // Differs from the right password only in the case of one letter, so the comparison has to be
    // case-sensitive.
    QTest::newRow("wrong password") << "zhang"
                                    << "Secret" << false;
    QTest::newRow("empty password") << "zhang"
                                    << "" << false;
    QTest::newRow("unknown account") << "nobody"
                                     << "secret" << false;
}

void TestPortalSim::login()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    // The rows share one simulator, so the counters are compared as differences between this
    // reading and the one after the attempt.
    const QJsonObject before = m_sim.state();
    Visitor v(m_sim.port());

    const Reply form = v.get(QStringLiteral("/portal/login.action"));
    QVERIFY(isLoginPage(form.body));
    // The whole tag is compared, because a client that fills in and submits the form depends on
    // its id, name, method and target.
    QVERIFY(form.body.contains(QStringLiteral(
        "<form id=\"loginForm\" name=\"loginForm\" method=\"post\" action=\"/portal/login.action\">")));
    QVERIFY(form.body.contains(QStringLiteral("type=\"password\" id=\"pass\" name=\"pass\"")));

    const Reply reply = v.login(account, password);
    // Fetched after the attempt in both cases: it shows whether the cookie now stands for a
    // session, whatever the login reply itself said.
    const Reply index = v.get(QStringLiteral("/portal/index.action"));
    const QJsonObject after = m_sim.state();
    const auto count = [&](const QJsonObject& s, const char* key) {
        return s["users"][QStringLiteral("zhang")][QLatin1String(key)].toInt();
    };
    if (ok) {
        QCOMPARE(reply.status, 303);
        QCOMPARE(reply.location, std::string("/portal/index.action"));
        QVERIFY(isLoggedInPage(index.body, QStringLiteral("张三")));
        QCOMPARE(count(after, "loginsOk"), count(before, "loginsOk") + 1);
    } else {
        // A refused login is no HTTP error. The form simply comes back with status 200, so the
        // status differs from a successful login only by the missing 303.
        QCOMPARE(reply.status, 200);
        QVERIFY(isLoginPage(reply.body));
        QVERIFY(isLoginPage(index.body));
        QCOMPARE(count(after, "loginsOk"), count(before, "loginsOk"));
        // A wrong password counts against the account, an unknown account in a separate total.
        // Adding the two differences covers both kinds of row: exactly one of them may have gone
        // up, and by one. For zhang with "Secret" that is 1 + 0, for nobody 0 + 1.
        const int failed = count(after, "loginsFailed") - count(before, "loginsFailed")
            + after["unknownLogins"].toInt() - before["unknownLogins"].toInt();
        QCOMPARE(failed, 1);
    }
}

void TestPortalSim::pagesNeedSession_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("index") << "/portal/index.action";
    QTest::newRow("courses") << "/portal/courses.action";
    QTest::newRow("classes") << "/portal/classes.action";
    QTest::newRow("class") << "/portal/class.action?id=1";
    QTest::newRow("player") << "/portal/player.action?course=1";
}

void TestPortalSim::pagesNeedSession()
{
    QFETCH(QString, path);
    Visitor v(m_sim.port());
    // Opening a player counts as a play click, so this reading shows below that a request without
    // a session leaves zhang's count unchanged.
    const int clicks = m_sim.user(QStringLiteral("zhang"))["playClicks"].toInt();
    const Reply r = v.get(path);
    // A page without a session answers 200 with the login form in place of its content, neither a
    // redirect nor an error status. A client can only recognise this by reading the page.
    QCOMPARE(r.status, 200);
    QVERIFY(isLoginPage(r.body));
    QVERIFY(!r.body.contains(QStringLiteral("退出系统")));
    QCOMPARE(m_sim.user(QStringLiteral("zhang"))["playClicks"].toInt(), clicks);
}

void TestPortalSim::creditingNeedsStartedOpenPlayer()
{
    Visitor v(m_sim.port());
    QCOMPARE(v.login(QStringLiteral("wang"), QStringLiteral("pw")).status, 303);
    const int id = courseId(QStringLiteral("wang"), QStringLiteral("长课"));
    const Reply player = v.get(QStringLiteral("/portal/player.action?course=%1").arg(id));
    QVERIFY(player.body.contains(QStringLiteral("是否退出正在观看的课件")));
    // An absolute count: this must be the first player wang opens on the shared simulator.
    QCOMPARE(m_sim.user(QStringLiteral("wang"))["playClicks"].toInt(), 1);
    const QString token = playerToken(player.body);
    QVERIFY(!token.isEmpty());

    const Reply frame = v.get(QStringLiteral("/portal/player/frame.action?player=") + token);
    // The markers hold Chinese text in plain char literals, hence fromUtf8() for the search. The
    // message names the marker that was not found.
    for (const char* marker :
        { "<a href=\"#\" onclick=\"return kvStart(event);\"><img src=\"images/play.png\"",
            "<img src=\"images/enter-gray.gif\"", ">进入课程</a>", "教师简介", "课程简介" })
        QVERIFY2(frame.body.contains(QString::fromUtf8(marker)), marker);

    const QString beat = QStringLiteral("/portal/player/heartbeat.action?player=") + token;
    // Lets simulated time pass before the start, so that a simulator counting from the opening of
    // the player would have something to credit and be caught.
    QTest::qWait(300);
    QCOMPARE(v.post(beat).status, 403); // not started yet
    QCOMPARE(credited(QStringLiteral("wang"), QStringLiteral("长课")), 0.0);

    QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);
    QCOMPARE(m_sim.user(QStringLiteral("wang"))["startClicks"].toInt(), 1);
    QTest::qWait(300);
    QCOMPARE(v.post(beat).status, 200);
    const double first = credited(QStringLiteral("wang"), QStringLiteral("长课"));
    // The bound lies 5 simulated seconds, or 50 real ms, below the nominal 30 to allow for timer
    // inaccuracy. There is no upper bound, because a busy machine may wait longer.
    QVERIFY2(first >= 25, qPrintable(QString::number(first))); // 300 ms real = 30 simulated s
    QCOMPARE(m_sim.user(QStringLiteral("wang"))["playersOpen"].toInt(), 1);

    // Without beats the player counts as closed, and the gap earns one window at most.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.user(QStringLiteral("wang"))["playersOpen"].toInt(), 0, 30000);
    QCOMPARE(v.post(beat).status, 200);
    const double gap = credited(QStringLiteral("wang"), QStringLiteral("长课")) - first;
    // The window is 300 simulated seconds, 3 real ones. However long the polling above took, the
    // credit for the gap may not exceed it; the extra 0.5 leaves room for rounding. The late beat
    // is still accepted and must earn something.
    QVERIFY2(gap > 0 && gap <= 300.5, qPrintable(QString::number(gap)));

    // Another learner's course is not this learner's player.
    const int foreign = courseId(QStringLiteral("zhang"), QStringLiteral("课程甲"));
    QCOMPARE(v.get(QStringLiteral("/portal/player.action?course=%1").arg(foreign)).status, 404);
}

void TestPortalSim::mediaPlayerCreditsOnlyWhileItsMediumPlays()
{
    const QString account = QStringLiteral("sun");
    const QString name = QStringLiteral("音频课");
    Visitor v(m_sim.port());
    QCOMPARE(v.login(account, QStringLiteral("pw")).status, 303);
    const QString token = playerToken(
        v.get(QStringLiteral("/portal/player.action?course=%1").arg(courseId(account, name))).body);
    const Reply frame = v.get(QStringLiteral("/portal/player/frame.action?player=") + token);
    // Audible: a muted medium would be let through by any autoplay policy.
    QVERIFY(frame.body.contains(
        QStringLiteral("<audio id=\"kvMedia\" src=\"media/silence.wav\" loop preload=\"auto\"></audio>")));
    QVERIFY(frame.body.contains(QStringLiteral("kvMedia.play()")));
    const Reply medium = v.get(QStringLiteral("/portal/player/media/silence.wav"));
    QCOMPARE(medium.status, 200);
    QCOMPARE(medium.contentType, std::string("audio/wav"));
    // A WAV file begins with "RIFF". The size check rules out a bare header without any sound
    // data.
    QVERIFY(medium.bytes.startsWith("RIFF") && medium.bytes.size() > 8000);

    QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);
    const QString beat = QStringLiteral("/portal/player/heartbeat.action?player=") + token;
    QTest::qWait(300);
    QCOMPARE(v.post(beat).status, 200); // a page that reports no medium time
    QTest::qWait(300);
    // Both beats so far are accepted with 200 yet earn nothing, so the status does not tell
    // whether a beat was credited. They are counted as silentBeats.
    QCOMPARE(v.post(beat + QStringLiteral("&media=0.000")).status, 200); // a medium that never started
    QCOMPARE(credited(account, name), 0.0);
    QCOMPARE(m_sim.user(account)["silentBeats"].toInt(), 2);

    QTest::qWait(300);
    // The reported medium time has moved from 0 to 0.300, and this advance is what makes the beat
    // count.
    QCOMPARE(v.post(beat + QStringLiteral("&media=0.300")).status, 200);
    const double playing = credited(account, name);
    QVERIFY2(playing >= 25, qPrintable(QString::number(playing))); // 300 ms real = 30 simulated s
    // Exactly 1 after three beats: silent beats are kept out of this counter. It is absolute, as
    // no other test uses this learner.
    QCOMPARE(m_sim.user(account)["heartbeats"].toInt(), 1);

    // Paused: the medium's time stands still, and so does the credit.
    QTest::qWait(300);
    // The same position as in the beat before, so the medium has not advanced. The credit must
    // equal the earlier value exactly, not just roughly.
    QCOMPARE(v.post(beat + QStringLiteral("&media=0.300")).status, 200);
    QCOMPARE(credited(account, name), playing);
    QCOMPARE(m_sim.user(account)["silentBeats"].toInt(), 3);

    QCOMPARE(
        v.post(QStringLiteral("/portal/player/event.action?player=%1&what=refused").arg(token)).status, 200);
    QCOMPARE(m_sim.user(account)["playerEvents"].toObject()["refused"].toInt(), 1);
    // Only event names the simulator knows are accepted. Any other is refused with 403, even with
    // a valid token.
    QCOMPARE(
        v.post(QStringLiteral("/portal/player/event.action?player=%1&what=nonsense").arg(token)).status, 403);
}

void TestPortalSim::guardedBeatsCreditNothing_data()
{
    QTest::addColumn<QString>("courseName");
    QTest::addColumn<QString>("withheld"); // the query of a beat that must not credit
    QTest::addColumn<QString>("counter");
    // Each row pairs a course with the query that withholds credit and the counter that must
    // record it. The courses belong to the same learner but raise different counters.
    QTest::newRow("visible only: a hidden page's beat") << "可见课"
                                                        << "&visible=0"
                                                        << "hiddenBeats";
    QTest::newRow("question: a beat while it waits for the answer") << "提问课"
                                                                    << "&asked=1"
                                                                    << "askedBeats";
}

// Sends two beats to the same started player: the first carries the row's withholding flag and
// must earn nothing, the second lacks it and must earn. The second beat proves that the flag, and
// not the player or the course, was the reason for the missing credit.
void TestPortalSim::guardedBeatsCreditNothing()
{
    QFETCH(QString, courseName);
    QFETCH(QString, withheld);
    QFETCH(QString, counter);
    const QString account = QStringLiteral("zhou");
    Visitor v(m_sim.port());
    QCOMPARE(v.login(account, QStringLiteral("pw")).status, 303);
    const QString token = playerToken(
        v.get(QStringLiteral("/portal/player.action?course=%1").arg(courseId(account, courseName))).body);
    QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);
    const QString beat = QStringLiteral("/portal/player/heartbeat.action?player=") + token;
    const int before = m_sim.user(account)[counter].toInt();
    QTest::qWait(300);
    // Answered with 200 like any other beat; only the credit and the counter give the difference
    // away.
    QCOMPARE(v.post(beat + withheld).status, 200);
    QCOMPARE(credited(account, courseName), 0.0);
    QCOMPARE(m_sim.user(account)[counter].toInt(), before + 1);
    QTest::qWait(300);
    QCOMPARE(v.post(beat + QStringLiteral("&visible=1")).status, 200);
    QVERIFY(credited(account, courseName) > 0);
}

// What the guards put in the frame: the question box above the player with
// its button and a link away, the trusted-click checks, the pause on hiding.
void TestPortalSim::guardedPlayerMarkup()
{
    const QString account = QStringLiteral("zhou");
    Visitor v(m_sim.port());
    QCOMPARE(v.login(account, QStringLiteral("pw")).status, 303);
    // Opens a player for the named course and returns its token together with the frame's HTML.
    // The token is needed as well because the frame's leave link contains it.
    const auto frameOf = [&](const QString& name) {
        const QString token = playerToken(
            v.get(QStringLiteral("/portal/player.action?course=%1").arg(courseId(account, name))).body);
        return std::make_pair(
            token, v.get(QStringLiteral("/portal/player/frame.action?player=") + token).body);
    };
    const auto [asking, question] = frameOf(QStringLiteral("提问课"));
    QVERIFY(question.contains(QStringLiteral("role=\"dialog\"")));
    QVERIFY(question.contains(QStringLiteral("您还在学习吗？")));
    QVERIFY(question.contains(QStringLiteral("onclick=\"return kvAnswer(event);\">我在学习</button>")));
    // The link must carry this very player's token, otherwise leaving would be reported for
    // another player.
    QVERIFY(question.contains(QStringLiteral("<a href=\"leave.action?player=%1\">退出学习</a>").arg(asking)));
    // The question interval must be set and not zero. The comma belongs to the search text: it
    // limits the match to the exact value 0, as it appears in the frame of a course without
    // questions.
    QVERIFY(question.contains(QStringLiteral("kvAskMs = "))
        && !question.contains(QStringLiteral("kvAskMs = 0,")));
    const int left = m_sim.user(account)["playerEvents"].toObject()["left"].toInt();
    QCOMPARE(v.get(QStringLiteral("/portal/player/leave.action?player=") + asking).status, 200);
    QCOMPARE(m_sim.user(account)["playerEvents"].toObject()["left"].toInt(), left + 1);

    const auto [guarded, frame] = frameOf(QStringLiteral("防机课"));
    // This course lists the guards "trusted" and "pause" but no questionMinutes, which gives true,
    // true and 0.
    QVERIFY(frame.contains(QStringLiteral("var kvTrustedOnly = true, kvPauseAway = true, kvAskMs = 0,")));
    QVERIFY(frame.contains(QStringLiteral("<audio id=\"kvMedia\""))); // pause implies a medium
    QVERIFY(!frame.contains(QStringLiteral("您还在学习吗？")));
}

// The course has stallAt 0 and no progress, so it is stalled from the start. The player, its start
// and its beats all work normally, and only the credit stays away.
void TestPortalSim::stalledCourseEarnsNothing()
{
    Visitor v(m_sim.port());
    QCOMPARE(v.login(QStringLiteral("wang"), QStringLiteral("pw")).status, 303);
    const int id = courseId(QStringLiteral("wang"), QStringLiteral("停滞课"));
    const QString token = playerToken(v.get(QStringLiteral("/portal/player.action?course=%1").arg(id)).body);
    QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);
    QTest::qWait(300);
    QCOMPARE(v.post(QStringLiteral("/portal/player/heartbeat.action?player=") + token).status, 200);
    QCOMPARE(credited(QStringLiteral("wang"), QStringLiteral("停滞课")), 0.0);
    QVERIFY(m_sim.course(QStringLiteral("wang"), QStringLiteral("停滞课"))["stalled"].toBool());

    // Setting the progress from outside works even on a stalled course, where beats cannot move
    // it.
    QVERIFY(m_sim.setProgress(QStringLiteral("wang"), QStringLiteral("停滞课"), 40));
    QCOMPARE(m_sim.course(QStringLiteral("wang"), QStringLiteral("停滞课"))["progress"].toInt(), 40);
}

void TestPortalSim::expiredSessionEarnsNothing()
{
    Visitor v(m_sim.port());
    QCOMPARE(v.login(QStringLiteral("qian"), QStringLiteral("pw")).status, 303);
    const int id = courseId(QStringLiteral("qian"), QStringLiteral("过期课"));
    const QString token = playerToken(v.get(QStringLiteral("/portal/player.action?course=%1").arg(id)).body);
    QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);

    // Ends the session on the server while the client keeps its cookie and its player token. Both
    // must have become worthless: the page request shows the login form and the beat gets 403.
    QVERIFY(m_sim.expire(QStringLiteral("qian")));
    QVERIFY(!m_sim.user(QStringLiteral("qian"))["sessionLive"].toBool());
    QVERIFY(isLoginPage(v.get(QStringLiteral("/portal/courses.action")).body));
    QTest::qWait(300);
    QCOMPARE(v.post(QStringLiteral("/portal/player/heartbeat.action?player=") + token).status, 403);
    QCOMPARE(credited(QStringLiteral("qian"), QStringLiteral("过期课")), 0.0);

    QCOMPARE(v.login(QStringLiteral("qian"), QStringLiteral("pw")).status, 303);
    QVERIFY(isLoggedInPage(v.get(QStringLiteral("/portal/courses.action")).body, QStringLiteral("钱六")));
    // An absolute count, the login before the expiry plus this one, so no other test may log in as
    // qian.
    QCOMPARE(m_sim.user(QStringLiteral("qian"))["loginsOk"].toInt(), 2);
    // Expiring an account that does not exist reports failure.
    QVERIFY(!m_sim.expire(QStringLiteral("nobody")));
}

void TestPortalSim::sessionExpiresAfterMinutes()
{
    // 10 simulated minutes are 6 real seconds at this scale.
    SimServer sim(
        R"({"sessionMinutes": 10, "users": [{"account": "a", "password": "p", "displayName": "甲"}]})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Visitor v(sim.port());
    QCOMPARE(v.login(QStringLiteral("a"), QStringLiteral("p")).status, 303);
    QVERIFY(isLoggedInPage(v.get(QStringLiteral("/portal/index.action")).body, QStringLiteral("甲")));
    // Each poll is itself a request within the session, so reaching the login page also shows that
    // activity does not prolong the session. The timeout is ten times the expected 6 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(isLoginPage(v.get(QStringLiteral("/portal/index.action")).body), 60000);
    QVERIFY(!sim.user(QStringLiteral("a"))["sessionLive"].toBool());
}

void TestPortalSim::listShrinksAtFull()
{
    Visitor v(m_sim.port());
    QCOMPARE(v.login(QStringLiteral("li"), QStringLiteral("pw")).status, 303);
    QList<QStringList> table = courseTable(v.get(QStringLiteral("/portal/courses.action")).body);
    // Caption, headings and two courses. The size is checked first because the indexing below is
    // only valid with all four rows.
    QCOMPARE(table.size(), 4);
    QCOMPARE(table[1].value(0), QStringLiteral("课件名称"));
    QCOMPARE(table[1].value(4), QStringLiteral("学习进度"));
    QCOMPARE(table[2].value(0), QStringLiteral("短课一"));
    QCOMPARE(table[2].value(4), QStringLiteral("0%"));
    QCOMPARE(table[3].value(5), QStringLiteral("播放"));

    const QStringList names { QStringLiteral("短课一"), QStringLiteral("短课二") };
    for (int i = 0; i < names.size(); ++i) {
        const int id = courseId(QStringLiteral("li"), names[i]);
        const QString token
            = playerToken(v.get(QStringLiteral("/portal/player.action?course=%1").arg(id)).body);
        QCOMPARE(v.post(QStringLiteral("/portal/player/start.action?player=") + token).status, 200);
        QTest::qWait(300); // 30 simulated seconds, ten times what the course needs
        QCOMPARE(v.post(QStringLiteral("/portal/player/heartbeat.action?player=") + token).status, 200);
        QCOMPARE(m_sim.course(QStringLiteral("li"), names[i])["progress"].toInt(), 100);

        // Fetched again after each finished course, since the point is what the list shows once a
        // course has reached 100 percent.
        const QString page = v.get(QStringLiteral("/portal/courses.action")).body;
        QVERIFY(isLoggedInPage(page, QStringLiteral("李四")));
        table = courseTable(page);
        // After the first course three rows are left and the second course moves up to row 2.
        // After the second the whole table disappears, headings included, while the page itself
        // still counts as logged in.
        if (i == 0) {
            QCOMPARE(table.size(), 3);
            QCOMPARE(table[2].value(0), QStringLiteral("短课二"));
        } else {
            QVERIFY(table.isEmpty());
            QVERIFY(!page.contains(QStringLiteral("课件名称")));
        }
    }
}

void TestPortalSim::specialClasses()
{
    Visitor v(m_sim.port());
    QCOMPARE(v.login(QStringLiteral("zhao"), QStringLiteral("pw")).status, 303);
    for (const QString& path :
        { QStringLiteral("/portal/classes.action"), QStringLiteral("/portal/index.action") }) {
        const QString page = v.get(path).body;
        QVERIFY(pageText(page).contains(QStringLiteral("我的专题班")));
        static const QRegularExpression enter(
            QStringLiteral("<a href=\"([^\"]*)\" target=\"_blank\">进入</a>"));
        QStringList hrefs;
        for (auto m = enter.globalMatch(page); m.hasNext();)
            hrefs << m.next().captured(1);
        // The notice link looks just like a class link and comes first, so whoever collects the
        // links must tell them apart by address. The two classes follow in the order of the
        // scenario. Both pages must give the same list.
        QCOMPARE(hrefs,
            (QStringList { QStringLiteral("/portal/notice.action"),
                QStringLiteral("/portal/class.action?id=1"), QStringLiteral("/portal/class.action?id=2") }));
    }

    const QString page = v.get(QStringLiteral("/portal/class.action?id=1")).body;
    QVERIFY(isLoggedInPage(page, QStringLiteral("赵七")));
    QVERIFY(pageText(page).contains(QStringLiteral("我的专题班")));
    const QList<QStringList> table = courseTable(page);
    // A class page keeps its finished courses: the one at 100% is still listed and still has its
    // play link, unlike on the learner's own course list.
    QCOMPARE(table.size(), 4);
    QCOMPARE(table[2].value(0), QStringLiteral("班课一"));
    QCOMPARE(table[2].value(4), QStringLiteral("100%"));
    QCOMPARE(table[3].value(4), QStringLiteral("50%"));
    QCOMPARE(table[2].value(5), QStringLiteral("播放"));
    // The scenario defines two classes, so 3 is the first id that does not exist.
    QCOMPARE(v.get(QStringLiteral("/portal/class.action?id=3")).status, 404);

    // The flash variant: an <object> before the frame, only "进入课程", and id=myFlash.
    const int id = courseId(QStringLiteral("zhao"), QStringLiteral("班课二"));
    const QString player = v.get(QStringLiteral("/portal/player.action?course=%1").arg(id)).body;
    QVERIFY(player.indexOf(QStringLiteral("<object")) < player.indexOf(QStringLiteral("<iframe")));
    const QString frame
        = v.get(QStringLiteral("/portal/player/frame.action?player=") + playerToken(player)).body;
    QVERIFY(frame.contains(QStringLiteral("id=myFlash")));
    QVERIFY(frame.contains(QStringLiteral(">进入课程</a>")));
    QVERIFY(!frame.contains(QStringLiteral("images/play.png")));
    QVERIFY(!frame.contains(QStringLiteral("教师简介")));
}

// A portal that renamed what kovrel looks for: the account field, the
// greeting, the course table's first heading. Everything else works on.
void TestPortalSim::renamedPageParts()
{
    SimServer sim(R"({"accountField": "userCode", "greeting": false, "courseHeading": "课程名称",
                      "users": [{"account": "a", "password": "p", "displayName": "甲",
                                 "courses": [{"name": "课一", "requiredMinutes": 5, "progress": 10}]}]})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Visitor v(sim.port());
    const Reply form = v.get(QStringLiteral("/portal/login.action"));
    QVERIFY(form.body.contains(QStringLiteral("id=\"userCode\" name=\"userCode\"")));
    QVERIFY(!form.body.contains(QStringLiteral("loginName")));
    // Visitor::login() posts loginName, which this portal ignores, so the attempt ends at the form
    // again with status 200.
    QCOMPARE(v.login(QStringLiteral("a"), QStringLiteral("p")).status, 200); // the old field name is not read
    const Reply in = v.post(QStringLiteral("/portal/login.action"), { { "userCode", "a" }, { "pass", "p" } });
    QCOMPARE(in.status, 303);
    const Reply list = v.get(QStringLiteral("/portal/courses.action"));
    // With the greeting switched off isLoggedInPage() cannot succeed, so the session is shown by
    // the absence of the login form and by the course table further down.
    QVERIFY(!isLoginPage(list.body));
    QVERIFY(!pageText(list.body).contains(QStringLiteral("退出系统")));
    QVERIFY(!pageText(list.body).contains(QStringLiteral("欢迎您:")));
    const QList<QStringList> rows = courseTable(list.body);
    // Caption, headings and the one course. Only the first heading is renamed; the progress column
    // keeps its name and place.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).value(0), QStringLiteral("课程名称"));
    QCOMPARE(rows.at(1).value(4), QStringLiteral("学习进度"));
    QCOMPARE(rows.at(2).value(4), QStringLiteral("10%"));
}

void TestPortalSim::updatePage_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("utf-8") << "utf-8";
    QTest::newRow("gb18030") << "gb18030";
}

void TestPortalSim::updatePage()
{
    QFETCH(QString, encoding);
    // The scenario is left empty, and the update page is set up entirely by command line switches.
    SimServer sim({}, 0.01,
        { QStringLiteral("--update-path"), QStringLiteral("/soft/update.html"),
            QStringLiteral("--update-date"), QStringLiteral("2017-01-05"),
            QStringLiteral("--update-encoding"), encoding });
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const Reply r = Visitor(sim.port()).get(QStringLiteral("/soft/update.html"));
    QCOMPARE(r.status, 200);
    // The declared charset has to agree with the bytes that are decoded below.
    QVERIFY(QString::fromStdString(r.contentType).contains(encoding));
    // Qt has UTF-8 built in, but gb18030 depends on how Qt was built. The isValid() check makes a
    // missing codec fail clearly instead of producing garbled text.
    QStringDecoder decoder(encoding.toLatin1().constData());
    QVERIFY(decoder.isValid());
    const QString expected = QStringLiteral("[kovrel.exe]\r\n更新日期=2017-01-05\r\n");
    // decode() returns a lazy object, and the conversion to QString is what runs it. It works on
    // the raw bytes, because Reply::body has already been read as UTF-8 and would be damaged for
    // gb18030.
    QCOMPARE(QString(decoder.decode(r.bytes)), expected);
    // The bytes may equal the UTF-8 form only in the utf-8 row. In the other row the Chinese key
    // must differ, which proves that the page was really encoded and not merely labelled.
    QCOMPARE(r.bytes == expected.toUtf8(), encoding == QLatin1String("utf-8"));
}

void TestPortalSim::recordsRequestHeaders()
{
    // A plain httplib client, because Visitor offers no way to send headers of one's own.
    httplib::Client client("127.0.0.1", m_sim.port());
    client.set_read_timeout(20, 0);
    const auto first = client.Get("/portal/login.action",
        httplib::Headers { { "Accept-Language", "de-DE" }, { "Cookie", "JSESSIONID=abc" } });
    QVERIFY(first);
    const auto second
        = client.Get("/portal/login.action", httplib::Headers { { "Accept-Language", "zh-CN,zh;q=0.9" } });
    QVERIFY(second);

    // The last request counts, and cookies are not kept.
    const QJsonObject headers = m_sim.lastHeaders(QStringLiteral("/portal/login.action"));
    // Header names are stored in lower case, so lookups must use that spelling.
    QCOMPARE(headers.value(QStringLiteral("accept-language")).toString(), QStringLiteral("zh-CN,zh;q=0.9"));
    QVERIFY(!headers.contains(QStringLiteral("cookie")));
    QVERIFY(m_sim.lastHeaders(QStringLiteral("/never/asked")).isEmpty());
    // Asks the endpoint directly: a path that was never requested gives 404, which the helper
    // above presents as an empty object.
    const auto missing = client.Get("/__sim/headers?path=/never/asked");
    QVERIFY(missing);
    QCOMPARE(missing->status, 404);
}

void TestPortalSim::faults()
{
    // 100000 nominal ms are one real second at this scale.
    SimServer sim(R"({"users": [{"account": "a", "password": "p"}],
      "faults": {"errors": [{"path": "/portal/classes.action", "status": 503, "times": 1}],
                 "dialogs": [{"path": "/portal/course*", "kind": "confirm", "text": "确定要继续吗？</script>"}],
                 "slow": [{"path": "/portal/index.action", "delayMs": 100000}]}})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Visitor v(sim.port());
    QCOMPARE(v.login(QStringLiteral("a"), QStringLiteral("p")).status, 303);

    QCOMPARE(v.get(QStringLiteral("/portal/classes.action")).status, 503);
    // "times": 1 uses the fault up with the first request, and the page works again from the
    // second.
    QCOMPARE(v.get(QStringLiteral("/portal/classes.action")).status, 200);

    const QString courses = v.get(QStringLiteral("/portal/courses.action")).body;
    // The path pattern ends in a wildcard and so covers courses.action. The closing tag inside the
    // dialog text must arrive as <\/script>; unescaped it would end the script element early and
    // the dialog would never open.
    QVERIFY(
        courses.contains(QStringLiteral("<script>confirm(\"确定要继续吗？<\\/script>\");</script></body>")));

    QElapsedTimer t;
    t.start();
    // The account has no displayName in this scenario, so the greeting falls back to the account
    // name "a".
    QVERIFY(isLoggedInPage(v.get(QStringLiteral("/portal/index.action")).body, QStringLiteral("a")));
    // The nominal delay is 1000 ms, and 900 leaves some slack for timers. This is the only slow
    // page, so the login before it is not held up.
    QVERIFY(t.elapsed() >= 900);
    // The request answered with 503 counts as a hit too, so both visits are included.
    QCOMPARE(sim.state()["hits"][QStringLiteral("/portal/classes.action")].toInt(), 2);
}

void TestPortalSim::runTimeFaults()
{
    // 100000 nominal ms are one real second at this scale.
    SimServer sim(R"({"users": [{"account": "a", "password": "p"}]})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Visitor v(sim.port());
    QCOMPARE(v.login(QStringLiteral("a"), QStringLiteral("p")).status, 303);

    QCOMPARE(sim.post(QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=open&times=1")), 200);
    // An unknown dialog kind is refused with 400 and must leave the dialog set just before it
    // untouched, as the next request shows.
    QCOMPARE(sim.post(QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=eval")), 400);
    QVERIFY(v.get(QStringLiteral("/portal/courses.action"))
                .body.contains(QStringLiteral("window.open('about:blank')")));
    // The dialog was ordered for one page view, so the second view must be free of it.
    QVERIFY(!v.get(QStringLiteral("/portal/courses.action")).body.contains(QStringLiteral("window.open")));

    // Down: connections refused, then the same port serves the same session again.
    QCOMPARE(sim.post(QStringLiteral("/__sim/down?seconds=600")), 200);
    // Polled, because the command is answered before the port is closed. The outage lasts 600
    // simulated seconds, about 6 real ones, which leaves enough time to catch it.
    QTRY_COMPARE(v.get(QStringLiteral("/portal/index.action")).status, 0);
    // No new login takes place, so the old cookie must still be valid once the port answers again.
    QTRY_VERIFY_WITH_TIMEOUT(
        isLoggedInPage(v.get(QStringLiteral("/portal/index.action")).body, QStringLiteral("a")), 60000);
    QCOMPARE(sim.post(QStringLiteral("/__sim/down?seconds=0")), 400);

    // A stop in the middle of an outage ends it at once.
    QCOMPARE(sim.post(QStringLiteral("/__sim/down?seconds=86400")), 200);
    QTRY_COMPARE(v.get(QStringLiteral("/portal/index.action")).status, 0);
    QVERIFY2(sim.stop(), "SIGTERM did not end a simulator that was down");
}

// Each row but the first is valid JSON with one bad value or one required field missing, so a
// refusal can be traced to that rule.
void TestPortalSim::badScenario_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << QByteArray("{users: [");
    QTest::newRow("no password") << QByteArray(R"({"users": [{"account": "a"}]})");
    QTest::newRow("question minutes negative") << QByteArray(
        R"({"users": [{"account": "a", "password": "p", "courses": [{"name": "x", "questionMinutes": -1}]}]})");
    QTest::newRow("unknown guard") << QByteArray(
        R"({"users": [{"account": "a", "password": "p", "courses": [{"name": "x", "guards": ["drm"]}]}]})");
    QTest::newRow("zero minutes") << QByteArray(
        R"({"users": [{"account": "a", "password": "p", "courses": [{"name": "x", "requiredMinutes": 0}]}]})");
    QTest::newRow("bad encoding") << QByteArray(R"({"update": {"encoding": "latin1"}})");
    // "pass" is already the name of the password field, and the form could not tell the two apart.
    QTest::newRow("account field named pass") << QByteArray(R"({"accountField": "pass"})");
    // In the raw string the backslash belongs to the JSON, so the field name is a"b. A quote would
    // break out of the HTML attribute the name is written into.
    QTest::newRow("account field with a quote") << QByteArray(R"({"accountField": "a\"b"})");
    // A single space, so a heading made only of white space counts as empty.
    QTest::newRow("empty course heading") << QByteArray(R"({"courseHeading": " "})");
    QTest::newRow("player frame on a named host")
        << QByteArray(R"({"playerFrameOrigin": "courseware.example"})");
}

void TestPortalSim::badScenario()
{
    QFETCH(QByteArray, json);
    SimServer sim(json);
    QVERIFY(!sim.start());
    // A failed start alone would not be enough, as it could have other causes. The code in the
    // message ties the failure to the rejected scenario.
    QVERIFY(sim.errorString().contains(QStringLiteral("code 2")));
}

// The tests need an event loop for waiting and for the simulator process but no windows, so a
// QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestPortalSim)
#include "tst_portalsim.moc"
