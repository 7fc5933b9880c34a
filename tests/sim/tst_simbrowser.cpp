// The simulator's pages as Chromium sees them: texts kept with their blanks,
// the login form, the course table, both kinds of play links opening a new
// window, and a started player's frame earning time by itself.
#include "support/SimServer.h"

#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the windows that page scripts open, as kovrel's tab 1 would.
class PopupPage : public QWebEnginePage {
public:
    // Windows opened by a PopupPage are PopupPages on the same profile, so they share its cookies
    // and a player opened from the course table is still logged in.
    explicit PopupPage(QWebEngineProfile* profile)
        : QWebEnginePage(profile)
    {
        // The tests click links from a script, which is no user gesture; this attribute lets
        // window.open work without one.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    }
    // The opener owns its popups in the order they opened, so back() is the newest. Clearing the
    // vector destroys the pages, which is how the tests close a player.
    std::vector<std::unique_ptr<PopupPage>> popups;

protected:
    // Chromium loads the new window's address into the page returned here; a null return would
    // drop the window. Growing the vector moves the unique_ptrs and not the pages, so a pointer
    // handed out earlier stays valid.
    QWebEnginePage* createWindow(WebWindowType) override
    {
        popups.push_back(std::make_unique<PopupPage>(profile()));
        return popups.back().get();
    }
};

// Makes the asynchronous runJavaScript synchronous: qWaitFor runs the event loop until the
// callback has stored the value.
QVariant js(QWebEnginePage& page, const QString& code)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(code, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    // An invalid QVariant reads as 0 or as an empty string, so a QTRY_ macro around js() simply
    // polls again.
    if (!QTest::qWaitFor([&] { return done; }, 30000))
        return {};
    return result;
}

bool load(QWebEnginePage& page, const QString& url)
{
    // The spy must exist before load() starts, or an early loadFinished could be missed.
    QSignalSpy spy(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(url));
    // The short circuit matters: at(0) may be read once wait() has seen a signal. A finished load
    // that reports failure gives false too.
    return spy.wait(60000) && spy.at(0).at(0).toBool();
}

// Half a minute is 30 seconds of required time, short enough for the 60-second waits for 100
// percent below. The 100-minute course stays unfinished, so it is still listed once the first one
// is done.
const char* const kScenario = R"({
  "users": [{"account": "a", "password": "p", "displayName": "甲乙",
             "courses": [{"name": "课一", "requiredMinutes": 0.5}, {"name": "课二", "requiredMinutes": 100}]},
            {"account": "m", "password": "p", "displayName": "丙丁",
             "courses": [{"name": "音频课", "requiredMinutes": 0.5, "guards": ["media"]}]}]
})";

// A script expression that callers extend with ".length", ".find(...)" or an index. Until the
// frame exists, [0] is undefined and the script throws; js() then gives an invalid value, which
// reads as 0 links and keeps the polling going.
const char* const kFrameLinks
    = "Array.from(document.querySelectorAll('frame,iframe,object,embed')[0].contentDocument.links)";

} // namespace

// The slots run in the order declared and share one server, profile and page. The two player tests
// rely on the login made by loginPageAndGreeting(), so reordering them or running one alone
// changes what they find.
class TestSimBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginPageAndGreeting();
    void playLinksOpenPlayers();
    void startedPlayerEarnsTime();
    void mediaPlayerNeedsPlaybackWithoutGesture_data();
    void mediaPlayerNeedsPlaybackWithoutGesture();

private:
    SimServer m_sim { kScenario };
    QWebEngineProfile m_profile;
    // Declared after the profile so that it is destroyed first; a profile has to outlive its
    // pages.
    std::unique_ptr<PopupPage> m_page;
};

void TestSimBrowser::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_page = std::make_unique<PopupPage>(&m_profile);
}

void TestSimBrowser::loginPageAndGreeting()
{
    QVERIFY(load(*m_page, m_sim.url(QStringLiteral("/portal/index.action"))));
    const QString text = js(*m_page, QStringLiteral("document.body.innerText")).toString();
    QVERIFY(text.contains(QStringLiteral("用户名")));
    // The blanks inside these labels are part of what is compared: innerText has to return them
    // uncollapsed.
    QVERIFY(text.contains(QStringLiteral("密   码")));
    QVERIFY(text.contains(QStringLiteral("登 录")));

    // Created before the submit, because the navigation may finish while js() is still running the
    // event loop.
    QSignalSpy loaded(m_page.get(), &QWebEnginePage::loadFinished);
    js(*m_page,
        QStringLiteral("document.getElementById('loginName').value = 'a';"
                       "document.getElementById('pass').value = 'p';"
                       "document.getElementById('loginForm').submit();"));
    QVERIFY(loaded.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(m_page->url().path() == QLatin1String("/portal/index.action"), 30000);
    const QString home = js(*m_page, QStringLiteral("document.body.innerText")).toString();
    const int a = home.indexOf(QStringLiteral("退出系统"));
    const int b = home.indexOf(QStringLiteral("欢迎您:甲乙个人中心"));
    const int c = home.indexOf(QStringLiteral("每年规定总学时"));
    // One chain checks both presence and order. A missing text has index -1: without b, a < b
    // fails as a is at least 0, and without c, b < c fails.
    QVERIFY2(a >= 0 && a < b && b < c, qPrintable(home));
    QCOMPARE(m_sim.user(QStringLiteral("a"))["loginsOk"].toInt(), 1);
}

void TestSimBrowser::playLinksOpenPlayers()
{
    QVERIFY(load(*m_page, m_sim.url(QStringLiteral("/portal/courses.action"))));
    // Row 1 holds the column headings, so the first course is in row 2, which the next check
    // reads.
    QCOMPARE(
        js(*m_page,
            QStringLiteral("document.getElementsByTagName('table')[0].rows[1].cells[0].innerText.trim()")),
        QVariant(QStringLiteral("课件名称")));
    QCOMPARE(
        js(*m_page,
            QStringLiteral("document.getElementsByTagName('table')[0].rows[2].cells[4].innerText.trim()")),
        QVariant(QStringLiteral("0%")));

    // Row 0 opens by target=_blank, row 1 by window.open.
    for (int i = 0; i < 2; ++i) {
        // The link is picked by its place among the links labelled 播放, so the number equals the
        // course's position in the scenario.
        js(*m_page,
            QStringLiteral("Array.from(document.links).filter(l => l.innerText === '播放')[%1].click()")
                .arg(i));
        // Popups from earlier rounds stay open, so the expected count is 1 after the first click
        // and 2 after the second.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_page->popups.size()), i + 1, 30000);
        PopupPage& player = *m_page->popups.back();
        QTRY_VERIFY_WITH_TIMEOUT(player.url().path() == QLatin1String("/portal/player.action"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(js(player, QStringLiteral("document.documentElement.innerHTML"))
                                     .toString()
                                     .contains(QStringLiteral("是否退出正在观看的课件")),
            30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            js(player, QString::fromLatin1(kFrameLinks) + QStringLiteral(".length")).toInt(), 3, 30000);
    }
    QCOMPARE(m_sim.user(QStringLiteral("a"))["playClicks"].toInt(), 2);
    // The next test expects exactly one popup after its click and so needs an empty list.
    m_page->popups.clear();
}

void TestSimBrowser::startedPlayerEarnsTime()
{
    QVERIFY(load(*m_page, m_sim.url(QStringLiteral("/portal/courses.action"))));
    js(*m_page, QStringLiteral("Array.from(document.links).filter(l => l.innerText === '播放')[0].click()"));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_page->popups.size()), 1, 30000);
    PopupPage& player = *m_page->popups.back();
    QTRY_COMPARE_WITH_TIMEOUT(
        js(player, QString::fromLatin1(kFrameLinks) + QStringLiteral(".length")).toInt(), 3, 30000);

    // Half a second with the player open but not started must earn nothing, which ties the later
    // credit to the click on the start link.
    QTest::qWait(500);
    QCOMPARE(m_sim.course(QStringLiteral("a"), QStringLiteral("课一"))["creditedSeconds"].toDouble(), 0.0);

    js(player,
        QString::fromLatin1(kFrameLinks)
            + QStringLiteral(".find(l => l.innerHTML.includes('images/play.png')).click()"));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_sim.course(QStringLiteral("a"), QStringLiteral("课一"))["progress"].toInt(), 100, 60000);
    // One start click was enough for the whole 30 seconds; the player kept reporting without
    // further clicks.
    QCOMPARE(m_sim.user(QStringLiteral("a"))["startClicks"].toInt(), 1);

    QVERIFY(load(*m_page, m_sim.url(QStringLiteral("/portal/courses.action"))));
    // The finished course has left the first course row, and the unfinished one has taken its
    // place.
    QCOMPARE(
        js(*m_page,
            QStringLiteral("document.getElementsByTagName('table')[0].rows[2].cells[0].innerText.trim()")),
        QVariant(QStringLiteral("课二")));

    m_page->popups.clear();
    // The server learns of the closed player some time after the page is gone, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.user(QStringLiteral("a"))["playersOpen"].toInt(), 0, 60000);
}

void TestSimBrowser::mediaPlayerNeedsPlaybackWithoutGesture_data()
{
    QTest::addColumn<bool>("gestureRequired");
    // This row has to come first: it expects no credited seconds, while the other row brings the
    // same learner's course to 100 percent on the same server.
    QTest::newRow("engine default: a script's click is no gesture") << true;
    QTest::newRow("playback without a gesture") << false;
}

// The media player is the fault as a real portal shows it: a start link
// clicked by a script starts no audible medium under the engine's default
// policy, and the player then credits nothing.
void TestSimBrowser::mediaPlayerNeedsPlaybackWithoutGesture()
{
    QFETCH(bool, gestureRequired);
    // A new profile per row starts without a session, so each row logs in afresh. Declared before
    // the page, it also outlives it.
    QWebEngineProfile profile;
    PopupPage page(&profile);
    // Both rows log in on the same server, so counters are compared with their value at the start:
    // 0 to 1 in the first row, 1 to 2 in the second.
    const int loginsBefore = m_sim.user(QStringLiteral("m"))["loginsOk"].toInt();
    QVERIFY(load(page, m_sim.url(QStringLiteral("/portal/login.action"))));
    js(page,
        QStringLiteral(
            "document.getElementById('loginName').value = 'm'; document.getElementById('pass').value = 'p';"
            "document.forms.loginForm.submit()"));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.user(QStringLiteral("m"))["loginsOk"].toInt(), loginsBefore + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(page.url().path(), QStringLiteral("/portal/index.action"), 30000);
    const int id = m_sim.course(QStringLiteral("m"), QStringLiteral("音频课"))["id"].toInt();
    // Set before the player is loaded, so the policy already holds when its page starts. The
    // player is opened in this page and not as a popup, because the attribute belongs to this
    // page's settings.
    page.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, gestureRequired);
    QVERIFY(load(page, m_sim.url(QStringLiteral("/portal/player.action?course=%1").arg(id))));
    QTRY_COMPARE_WITH_TIMEOUT(
        js(page, QString::fromLatin1(kFrameLinks) + QStringLiteral(".length")).toInt(), 3, 30000);
    const int refusedBefore = m_sim.user(QStringLiteral("m"))["playerEvents"].toObject()["refused"].toInt();
    js(page, QString::fromLatin1(kFrameLinks) + QStringLiteral("[2].click()"));
    // Beats of either kind prove that the player is running and reporting; without them, zero
    // credit could just mean that nothing had happened yet.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.user(QStringLiteral("m"))["silentBeats"].toInt()
                + m_sim.user(QStringLiteral("m"))["heartbeats"].toInt()
            >= 3,
        30000);
    if (gestureRequired) {
        QTRY_COMPARE_WITH_TIMEOUT(
            m_sim.user(QStringLiteral("m"))["playerEvents"].toObject()["refused"].toInt(), refusedBefore + 1,
            30000);
        QCOMPARE(
            m_sim.course(QStringLiteral("m"), QStringLiteral("音频课"))["creditedSeconds"].toDouble(), 0.0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(
            m_sim.course(QStringLiteral("m"), QStringLiteral("音频课"))["progress"].toInt(), 100, 60000);
        QCOMPARE(
            m_sim.user(QStringLiteral("m"))["playerEvents"].toObject()["refused"].toInt(), refusedBefore);
    }
}

// Written out because QTEST_MAIN would create the application with no place before it for the
// environment variable.
int main(int argc, char* argv[])
{
    // Chromium refuses to run sandboxed as root; this must precede the application.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    // Built after the application, since its profile member needs one.
    TestSimBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_simbrowser.moc"
