/*
 * Drives a TabHost and its one or two tabs through real engine pages, and checks what the user and
 * the rest of the program would notice: tab counts, captions, signals, load results and page
 * visibility. Each test and each data row gets a new TabHost and PageBridge, while the fixture
 * server, the clock and the log file last for the whole run. load() and openSecondTab() bring the
 * tabs into a known state. A failed check inside these helpers returns from the helper alone, so
 * tests that cannot go on without that state ask currentTestFailed() afterwards. Signal spies are
 * created before the action they watch, since a signal sent earlier would be lost.
 */
#include "browser/PageBridge.h"
#include "browser/PageDialog.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/TextHelpers.h"
#include "support/AwaitTask.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"
#include "support/RefusedPort.h"
#include "support/SimServer.h"
#include "support/TestFiles.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <csignal>
#include <memory>

class TestTabHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithOneTab();
    void captions_data();
    void captions();
    void newWindow_data();
    void newWindow();
    void doubleClick_data();
    void doubleClick();
    void closing_data();
    void closing();
    void activeTabFollowsAnyLoad();
    void awaitedLoad_data();
    void awaitedLoad();
    void settleReturnsAtOnceWhenIdle();
    void windowClose_data();
    void windowClose();
    void rendererCrashReloads();
    void hiddenTabKeepsItsTimers();
    void keptVisiblePagesNeverHide_data();
    void keptVisiblePagesNeverHide();
    void networkFailureNamesTheReason_data();
    void networkFailureNamesTheReason();
    void requestsAskForChinese();
    void closedWhileDialogOpen_data();
    void closedWhileDialogOpen();

private:
    void load(int tab, const QString& path);
    void openSecondTab();
    QString log() const;

    // One log serves the whole run and keeps growing, so a test that looks for a repeated message
    // has to compare counts.
    QTemporaryDir m_logDir;
    FixtureServer m_server { QStringLiteral(KOVREL_TEST_DATA "/browser") };
    Clock m_clock { 0.01 };
    // The bridge is built on the TabHost, so it is created after it and destroyed before it.
    std::unique_ptr<TabHost> m_tabs;
    std::unique_ptr<PageBridge> m_page;
};

void TestTabHost::initTestCase()
{
    QVERIFY(m_logDir.isValid());
    AppLog::instance().openFile(m_logDir.path());
    QVERIFY(m_server.start());
}

// The widget is really shown, because isVisible() on a child is false while its window is hidden,
// and several tests check the close button or a view that way.
void TestTabHost::init()
{
    m_tabs = std::make_unique<TabHost>(m_clock);
    m_tabs->resize(1000, 600);
    m_tabs->show();
    m_page = std::make_unique<PageBridge>(*m_tabs, m_clock);
}

void TestTabHost::cleanup()
{
    m_page.reset();
    m_tabs.reset();
    // Objects given to deleteLater() normally wait for the event loop. They are deleted here, so
    // that none of them lives on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits for the end of a load in this tab, whether it succeeded or not. Looking at the last signal
// keeps a load that ended in the other tab from being taken for this one.
void TestTabHost::load(int tab, const QString& path)
{
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    m_tabs->navigate(tab, m_server.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == tab, 30000);
}

// Leaves newwindow.html in tab 0 and a fully loaded target.html in tab 1. The second tab is opened
// by a click, the way a page would open it, and not by a call on the host.
void TestTabHost::openSecondTab()
{
    load(0, QStringLiteral("newwindow.html"));
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    QVERIFY(AwaitTask::await(m_page->clickElement(0, QStringLiteral("blank"))));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_tabs->count() == 2 && !finished.isEmpty() && finished.last().at(0).toInt() == 1, 30000);
    QVERIFY(m_tabs->url(1).endsWith(QLatin1String("/target.html")));
}

QString TestTabHost::log() const
{
    return TestFiles::logOf(m_logDir.path());
}

void TestTabHost::startsWithOneTab()
{
    QCOMPARE(m_tabs->objectName(), QStringLiteral("pgc1"));
    QCOMPARE(m_tabs->count(), 1);
    // Even the first blank page arrives asynchronously, so its address has to be waited for.
    QTRY_COMPARE_WITH_TIMEOUT(m_tabs->url(0), QStringLiteral("about:blank"), 30000);
    auto* closexx = m_tabs->findChild<QPushButton*>(QStringLiteral("closexx"));
    QVERIFY(closexx);
    QVERIFY(!closexx->isVisible());
    QCOMPARE(closexx->text(), QStringLiteral("X"));
    QCOMPARE(closexx->toolTip(), QStringLiteral("关闭第二页面"));
    QCOMPARE(closexx->size(), QSize(19, 18));
    // Asking for a tab that does not exist gives null or an empty address, and callers may rely on
    // that.
    QVERIFY(m_tabs->view(1) == nullptr);
    QVERIFY(m_tabs->page(1) == nullptr);
    QCOMPARE(m_tabs->url(1), QString());
}

void TestTabHost::captions_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("15 characters") << "abcdefghijklmno"
                                   << "abcdefghijklmno";
    // The limit lies between 15 and 16 characters. A title of exactly 16 gets the dots although
    // nothing is cut off, and one of 20 keeps its first 16 characters before them.
    QTest::newRow("16 characters") << "abcdefghijklmnop"
                                   << "abcdefghijklmnop...";
    QTest::newRow("20 characters") << "abcdefghijklmnopqrst"
                                   << "abcdefghijklmnop...";
}

void TestTabHost::captions()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    m_tabs->view(0)->setHtml(QStringLiteral("<title>%1</title>body").arg(title));
    QTRY_COMPARE_WITH_TIMEOUT(m_tabs->tabText(0), caption, 30000);
    // The tab keeps a width of at least 240 pixels, however short its caption is.
    QVERIFY(m_tabs->tabBar()->tabRect(0).width() >= 240);
}

void TestTabHost::newWindow_data()
{
    QTest::addColumn<bool>("secondTabBefore");
    QTest::addColumn<int>("fromTab");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("expectedPage");
    QTest::newRow("link target, no tab 1") << false << 0 << "blank"
                                           << "/target.html";
    QTest::newRow("window.open, no tab 1") << false << 0 << "open"
                                           << "/target2.html";
    QTest::newRow("link target, tab 1 present") << true << 0 << "blank"
                                                << "/target.html";
    QTest::newRow("window.open, tab 1 present") << true << 0 << "open"
                                                << "/target2.html";
    // Here tab 1 shows target.html, whose own "blank" link leads to target2.html, so the page that
    // replaces it can be told apart by its address.
    QTest::newRow("from tab 1 itself") << true << 1 << "blank"
                                       << "/target2.html";
}

void TestTabHost::newWindow()
{
    QFETCH(bool, secondTabBefore);
    QFETCH(int, fromTab);
    QFETCH(QString, element);
    QFETCH(QString, expectedPage);

    if (secondTabBefore)
        openSecondTab();
    else
        load(0, QStringLiteral("newwindow.html"));
    if (QTest::currentTestFailed())
        return;
    m_tabs->setCurrentIndex(fromTab);
    // Null when there is no tab 1 yet. Otherwise it turns null by itself once the old view is
    // deleted, which is awaited below.
    QPointer<QWebEngineView> oldSecond = m_tabs->view(1);
    QSignalSpy reset(m_tabs.get(), &TabHost::statusResetRequested);
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);

    QVERIFY(AwaitTask::await(m_page->clickElement(fromTab, element)));
    // With a second tab already open, the count is 2 from the start. Only the different view and
    // the address show that the tab was replaced.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_tabs->count() == 2 && m_tabs->view(1) != oldSecond.data() && m_tabs->url(1).endsWith(expectedPage),
        30000);
    QTRY_VERIFY_WITH_TIMEOUT(oldSecond.isNull(), 30000);
    QCOMPARE(m_tabs->count(), 2);
    QCOMPARE(m_tabs->currentIndex(), 1);
    QVERIFY(m_tabs->findChild<QPushButton*>(QStringLiteral("closexx"))->isVisible());
    // Both tabs share one profile and with it the cookies, so a login made in one tab holds in the
    // other.
    QCOMPARE(m_tabs->page(1)->profile(), m_tabs->page(0)->profile());
    // Replacing tab 1 goes through closeActiveTab, which resets the status bar.
    QCOMPARE(reset.count(), secondTabBefore ? 1 : 0);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == 1, 30000);
}

// Only a left double click on tab 1 itself closes it. Tab 0, the empty part of the bar and the
// right button leave both tabs open.
void TestTabHost::doubleClick_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left on tab 1") << "tab 1" << Qt::LeftButton << true;
    QTest::newRow("left on tab 0") << "tab 0" << Qt::LeftButton << false;
    QTest::newRow("left beside the tabs") << "beside" << Qt::LeftButton << false;
    QTest::newRow("right on tab 1") << "tab 1" << Qt::RightButton << false;
}

void TestTabHost::doubleClick()
{
    QFETCH(QString, where);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closes);

    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    QTabBar* bar = m_tabs->tabBar();
    // "beside" is a point on the bar 40 pixels to the right of the last tab, at the height of its
    // middle.
    const QPoint point = where == QLatin1String("tab 0") ? bar->tabRect(0).center()
        : where == QLatin1String("tab 1")
        ? bar->tabRect(1).center()
        : QPoint(bar->tabRect(1).right() + 40, bar->tabRect(1).center().y());
    QSignalSpy reset(m_tabs.get(), &TabHost::statusResetRequested);
    QTest::mouseDClick(bar, button, Qt::NoModifier, point);

    QCOMPARE(m_tabs->count(), closes ? 1 : 2);
    QCOMPARE(m_tabs->findChild<QPushButton*>(QStringLiteral("closexx"))->isVisible(), !closes);
    if (closes)
        QCOMPARE(m_tabs->currentIndex(), 0);
    // Closing by double click does not reset the status bar, unlike closeActiveTab().
    QCOMPARE(reset.count(), 0);
}

// The status bar is reset in one case alone: closeActiveTab() while tab 1 is active. With tab 0
// active the same call closes nothing, whereas closeSecondTab() removes tab 1 whichever tab is in
// front.
void TestTabHost::closing_data()
{
    QTest::addColumn<bool>("secondTab");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tabsAfter");
    QTest::addColumn<bool>("statusReset");
    QTest::newRow("closeSecondTab, one tab") << false << 0 << "closeSecondTab" << 1 << false;
    QTest::newRow("closeSecondTab, tab 1 active") << true << 1 << "closeSecondTab" << 1 << false;
    QTest::newRow("closeSecondTab, tab 0 active") << true << 0 << "closeSecondTab" << 1 << false;
    QTest::newRow("closexx button") << true << 1 << "button" << 1 << false;
    QTest::newRow("closeActiveTab, tab 1 active") << true << 1 << "closeActiveTab" << 1 << true;
    QTest::newRow("closeActiveTab, tab 0 active") << true << 0 << "closeActiveTab" << 2 << false;
    QTest::newRow("closeActiveTab, one tab") << false << 0 << "closeActiveTab" << 1 << false;
}

void TestTabHost::closing()
{
    QFETCH(bool, secondTab);
    QFETCH(int, active);
    QFETCH(QString, action);
    QFETCH(int, tabsAfter);
    QFETCH(bool, statusReset);

    if (secondTab)
        openSecondTab();
    else
        load(0, QStringLiteral("target.html"));
    if (QTest::currentTestFailed())
        return;
    m_tabs->setCurrentIndex(active);
    // The spies start after the tabs are set up and the active one is chosen, so they count only
    // what the action itself sends.
    QSignalSpy reset(m_tabs.get(), &TabHost::statusResetRequested);
    QSignalSpy address(m_tabs.get(), &TabHost::activeUrlChanged);
    QSignalSpy second(m_tabs.get(), &TabHost::secondTabChanged);
    auto* closexx = m_tabs->findChild<QPushButton*>(QStringLiteral("closexx"));

    if (action == QLatin1String("closeSecondTab"))
        m_tabs->closeSecondTab();
    else if (action == QLatin1String("closeActiveTab"))
        m_tabs->closeActiveTab();
    else
        QTest::mouseClick(closexx, Qt::LeftButton);

    QCOMPARE(m_tabs->count(), tabsAfter);
    QCOMPARE(closexx->isVisible(), tabsAfter == 2);
    QCOMPARE(reset.count(), statusReset ? 1 : 0);
    // The signal is sent once when a second tab has really gone, and not for a call that found
    // nothing to close.
    QCOMPARE(second.count(), secondTab && tabsAfter == 1 ? 1 : 0);
    // This includes the row in which closeActiveTab() leaves both tabs open: the active tab's
    // address is announced there as well.
    if (secondTab) {
        QVERIFY(!address.isEmpty());
        QCOMPARE(address.last().at(0).toString(), m_tabs->url(m_tabs->currentIndex()));
    }
    if (tabsAfter == 1)
        QCOMPARE(m_tabs->currentIndex(), 0);
}

// A finished load anywhere refreshes the active tab, as the user sees it.
void TestTabHost::activeTabFollowsAnyLoad()
{
    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_tabs->currentIndex(), 1);
    // A wrong caption is planted in the active tab. A load in tab 0 has to overwrite it, which
    // shows that the refresh is not limited to the tab that loaded.
    m_tabs->setTabText(1, QStringLiteral("stale"));
    QSignalSpy address(m_tabs.get(), &TabHost::activeUrlChanged);
    load(0, QStringLiteral("frame1.html"));
    QCOMPARE(m_tabs->tabText(1), tabCaption(QStringLiteral("target one")));
    QVERIFY(!address.isEmpty());
    // The address announced belongs to the active tab, not to frame1.html, which has just loaded
    // behind it.
    QVERIFY(address.last().at(0).toString().endsWith(QLatin1String("/target.html")));
}

void TestTabHost::awaitedLoad_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<PageLoad>("expected");
    QTest::newRow("a page that loads") << "target" << PageLoad::Loaded;
    QTest::newRow("an address that refuses") << "refused" << PageLoad::Failed;
    QTest::newRow("a server that never answers") << "silent" << PageLoad::TimedOut;
    QTest::newRow("the user dismisses the wait") << "release" << PageLoad::Released;
    QTest::newRow("a click that opens tab 1") << "new window" << PageLoad::Loaded;
    QTest::newRow("the tab is still loading another page") << "over a held load" << PageLoad::Loaded;
    QTest::newRow("the last page's end arrives late") << "late end" << PageLoad::Loaded;
}

// Each branch brings about one way for a wait to end. The result is compared once at the bottom,
// so a branch adds only the checks that are its own.
void TestTabHost::awaitedLoad()
{
    QFETCH(QString, action);
    QFETCH(PageLoad, expected);
    QTcpServer silent; // accepts and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    // Nominal bounds at the test clock's scale: long enough for a busy machine, short for a hang.
    const int bound = action == QLatin1String("silent") ? 100000 : 3000000;

    std::optional<PageLoad> result;
    if (action == QLatin1String("new window")) {
        load(0, QStringLiteral("newwindow.html"));
        // The watch is taken before the click, so that a quick load cannot end unseen. It is set
        // on tab 0, yet the page opens in tab 1, and that counts as Loaded too.
        const std::unique_ptr<LoadWatch> watch = m_tabs->watchLoad(0);
        QVERIFY(AwaitTask::await(m_page->clickElement(0, QStringLiteral("blank"))));
        result = AwaitTask::await(watch->finished(bound));
        QCOMPARE(m_tabs->count(), 2);
    } else if (action == QLatin1String("over a held load")) {
        // The page is given the silent server's port, which keeps part of it pending. Its address
        // shows that it has arrived, and isLoading() that it has not finished when the next load
        // begins.
        m_tabs->navigate(0, m_server.url(QStringLiteral("held.html?port=%1").arg(silent.serverPort())));
        QTRY_VERIFY_WITH_TIMEOUT(m_tabs->url(0).contains(QLatin1String("held.html")), 30000);
        QVERIFY(m_tabs->view(0)->page()->isLoading());
        result = AwaitTask::await(m_tabs->load(0, m_server.url(QStringLiteral("target.html")), bound));
        // The result alone could stem from the held page. The title and the text prove that the
        // new one is in place.
        QCOMPARE(m_tabs->view(0)->title(), QStringLiteral("target one"));
        QVERIFY(
            AwaitTask::await(m_page->pageText(0)).value_or(QString()).contains(QLatin1String("target one")));
    } else if (action == QLatin1String("late end")) {
        // As the engine may deliver it: the end of the page before, after the next load was asked for.
        load(0, QStringLiteral("frames.html"));
        // A QCoro task starts running when it is called, so the load is already under way when the
        // signal is sent by hand on the next line. That signal must not be taken for the end of
        // target.html.
        auto loading = m_tabs->load(0, m_server.url(QStringLiteral("target.html")), bound);
        emit m_tabs->view(0)->loadFinished(true);
        result = AwaitTask::await(std::move(loading));
        QCOMPARE(m_tabs->view(0)->title(), QStringLiteral("target one"));
    } else if (action == QLatin1String("release")) {
        // The wait is let go after 200 ms, long before its bound, so the result must be Released
        // and not TimedOut.
        QTimer::singleShot(200, m_tabs.get(), &TabHost::releaseLoadWaits);
        result = AwaitTask::await(m_tabs->load(0, silentUrl, bound));
    } else {
        const QUrl url = action == QLatin1String("target") ? m_server.url(QStringLiteral("target.html"))
            : action == QLatin1String("refused")           ? QUrl(QStringLiteral("http://127.0.0.1:1/"))
                                                           : silentUrl;
        result = AwaitTask::await(m_tabs->load(0, url, bound));
    }
    QCOMPARE(*result, expected);
}

void TestTabHost::settleReturnsAtOnceWhenIdle()
{
    load(0, QStringLiteral("target.html"));
    auto settled = m_tabs->settle(0);
    // Checked without going back to the event loop: the task has to be finished by the time the
    // call returns.
    QVERIFY(settled.isReady());
}

void TestTabHost::windowClose_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("tabsAfter");
    QTest::newRow("tab 1 active: ignored") << 1 << 2;
    QTest::newRow("tab 1 behind tab 0: closes") << 0 << 1;
}

// A page that calls for its window to be closed gets its way only while it is in the background.
// In the active tab the request is logged and the page stays usable.
void TestTabHost::windowClose()
{
    QFETCH(int, active);
    QFETCH(int, tabsAfter);

    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    m_tabs->setCurrentIndex(active);
    QPointer<QWebEngineView> second = m_tabs->view(1);
    // An earlier row may have logged the same message, so the count has to grow.
    const qsizetype notesBefore = log().count(QStringLiteral("asked to close its window"));

    // The page's own signal tells when the request has come in, which nothing else would show in
    // the row where the tab stays.
    QSignalSpy closeRequested(m_tabs->page(1), &QWebEnginePage::windowCloseRequested);
    QVERIFY(AwaitTask::await(m_page->clickElement(1, QStringLiteral("close"))));
    QTRY_COMPARE_WITH_TIMEOUT(closeRequested.count(), 1, 30000);

    QCOMPARE(m_tabs->count(), tabsAfter);
    if (tabsAfter == 2) {
        QCOMPARE(m_tabs->view(1), second.data());
        QVERIFY(log().count(QStringLiteral("asked to close its window")) > notesBefore);
        const auto text = AwaitTask::await(m_page->pageText(1));
        QVERIFY(text && text->contains(QLatin1String("target one")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 30000);
    }
}

void TestTabHost::rendererCrashReloads()
{
    load(0, QStringLiteral("target.html"));
    const qint64 pid = m_tabs->page(0)->renderProcessPid();
    // The pid is 0 as long as no renderer runs, and kill() with pid 0 would signal this test's
    // whole process group.
    QVERIFY(pid > 0);
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("tab 0: renderer process ended")), 30000);
    QVERIFY(log().contains(QLatin1String("KilledTerminationStatus")));
    // The test starts no load after the kill, so a successful one can only be the reload made by
    // the host.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(1).toBool(), 30000);
    const auto text = AwaitTask::await(m_page->pageText(0));
    QVERIFY(text && text->contains(QLatin1String("target one")));
    QCOMPARE(m_tabs->count(), 1);
}

// The player sits in a background tab: its heartbeat timers must not be slowed.
void TestTabHost::hiddenTabKeepsItsTimers()
{
    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    load(1, QStringLiteral("timer.html"));
    m_tabs->setCurrentIndex(0);
    QVERIFY(!m_tabs->view(1)->isVisible());
    // Gives -1 when the page returns nothing, which the check on the first count rejects. A page
    // that has not ticked yet gives 0.
    const auto ticks = [this] {
        const auto value
            = AwaitTask::await(m_page->run(1, QStringLiteral("({ v: document.body.dataset.ticks || '0' })")));
        return value ? value->toInt() : -1;
    };
    // Chromium marks the page hidden shortly after its view is.
    QTRY_COMPARE_WITH_TIMEOUT(
        AwaitTask::await(m_page->run(1, QStringLiteral("({ v: document.visibilityState })")))
            .value_or(QVariant()),
        QVariant(QStringLiteral("hidden")), 30000);
    const int before = ticks();
    QVERIFY(before >= 0);
    QTest::qWait(4000);
    // 80 ticks unthrottled; a throttled page gets about one a second.
    const int counted = ticks() - before;
    // The limit of 20 lies well between the two cases: about 4 ticks in 4 seconds when throttled
    // and 80 when not. A busy machine may lose many ticks and still pass.
    QVERIFY2(counted >= 20, qPrintable(QString::number(counted)));
}

void TestTabHost::keptVisiblePagesNeverHide_data()
{
    QTest::addColumn<bool>("windowHidden");
    QTest::newRow("a tab behind another") << false;
    QTest::newRow("a tab behind another, its window hidden") << true;
}

// While a study mode runs, a page the user cannot see still counts as
// visible, also one opened as a new window meanwhile; afterwards the pages go
// with their widgets again, as in any browser.
void TestTabHost::keptVisiblePagesNeverHide()
{
    QFETCH(bool, windowHidden);
    // Joins the present state and the number of times the page was hidden, for example "visible
    // 0".
    const auto state = [this](int tab) {
        return AwaitTask::await(
            m_page->run(
                tab, QStringLiteral("({ v: document.visibilityState + ' ' + (window.kvHidden || 0) })")))
            .value_or(QVariant())
            .toString();
    };
    // A listener counts the changes because a page hidden for a moment would look visible again
    // when asked. The value at the end gives run() something to return.
    const QString countHiding
        = QStringLiteral("document.addEventListener('visibilitychange', function () {"
                         "  if (document.visibilityState !== 'visible') window.kvHidden = (window.kvHidden "
                         "|| 0) + 1; }); ({ v: 1 })");
    // Set before the window is hidden and before tab 1 exists, so the setting must also reach a
    // page that is created later.
    m_tabs->setKeptVisible(true);
    if (windowHidden)
        m_tabs->hide();
    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    // The listener belongs to the current document, so it is added after the load. Another
    // navigation would drop it together with its count.
    QVERIFY(AwaitTask::await(m_page->run(1, countHiding)));
    QCOMPARE(state(1), QStringLiteral("visible 0"));
    m_tabs->setCurrentIndex(0);
    QVERIFY(AwaitTask::await(m_page->run(0, countHiding)));
    // Nothing is to come: the page is given the time Chromium takes to hide one.
    QTest::qWait(1500);
    QCOMPARE(state(1), QStringLiteral("visible 0"));
    QCOMPARE(state(0), QStringLiteral("visible 0"));

    m_tabs->setKeptVisible(false);
    // Tab 1 is behind tab 0 in both rows, so it is now hidden, exactly once. Tab 0 is hidden only
    // if the window is.
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("hidden 1"), 30000);
    QCOMPARE(state(0), windowHidden ? QStringLiteral("hidden 1") : QStringLiteral("visible 0"));
}

void TestTabHost::networkFailureNamesTheReason_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("reason"); // empty: no network failure to tell
    // Kept for the whole test: the rows run after this function has returned.
    static const RefusedPort refused;
    QVERIFY(refused.port() > 0);
    const QString closed = refused.hostAndPort();
    QTest::newRow("connection refused") << QStringLiteral("http://%1/portal/login.action").arg(closed)
                                        << QStringList { QStringLiteral("ERR_CONNECTION_REFUSED"), closed };
    // No row for a name that does not resolve: its lookup would leave the machine.
    QTest::newRow("page loads") << QString() << QStringList();
}

void TestTabHost::networkFailureNamesTheReason()
{
    QFETCH(QString, url);
    QFETCH(QStringList, reason);
    // An empty address in the row stands for the local page that loads.
    const QUrl target = url.isEmpty() ? m_server.url(QStringLiteral("target.html")) : QUrl(url);
    // A failure before must not stick to a later load.
    QCOMPARE(AwaitTask::await(m_tabs->load(0, QUrl(QStringLiteral("http://127.0.0.1:1/")), 3000000)),
        std::optional<PageLoad>(PageLoad::Failed));
    const std::optional<PageLoad> result = AwaitTask::await(m_tabs->load(0, target, 3000000));
    QCOMPARE(*result, reason.isEmpty() ? PageLoad::Loaded : PageLoad::Failed);
    const QString told = m_tabs->page(0)->networkFailure().source();
    if (reason.isEmpty())
        QCOMPARE(told, QString());
    // The text has to name both the error and the host with its port. For the page that loads the
    // list is empty, and the check above wants no text at all.
    for (const QString& part : reason)
        QVERIFY2(told.contains(part), qPrintable(told));
}

void TestTabHost::requestsAskForChinese()
{
    SimServer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString path = QStringLiteral("/portal/login.action");
    QCOMPARE(AwaitTask::await(m_tabs->load(0, QUrl(sim.url(path)), 3000000)),
        std::optional<PageLoad>(PageLoad::Loaded));
    const QString language = sim.lastHeaders(path).value(QStringLiteral("accept-language")).toString();
    // Chinese has to come first in the header. Other languages may follow it.
    QVERIFY2(language.startsWith(QStringLiteral("zh-CN")), qPrintable(language));
}

void TestTabHost::closedWhileDialogOpen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("action");
    // Each of the three dialogs is combined with both ways of losing the tab, which makes six
    // rows.
    for (const char* dialog : { "alert", "confirm", "prompt" }) {
        QTest::addRow("%s, closeSecondTab", dialog) << dialog << "closeSecondTab";
        QTest::addRow("%s, replaced by a new window", dialog) << dialog << "replace";
    }
}

// A page dialog runs a nested loop inside the engine's callback: the tab's page
// and view must outlive it, whoever closes the tab and whenever it is answered.
void TestTabHost::closedWhileDialogOpen()
{
    QFETCH(QString, dialog);
    QFETCH(QString, action);

    openSecondTab();
    if (QTest::currentTestFailed())
        return;
    QPointer<QWebEngineView> second = m_tabs->view(1);
    // The dialog's nested loop holds this function's own waits: close and
    // answer from timers, as the study cycle and the sweep would.
    QPointer<PageDialog> shown;
    QObject answerer; // the answer's timer must not outlive this function's locals
    QTimer watcher;
    watcher.setInterval(50);
    connect(&watcher, &QTimer::timeout, this, [&] {
        const QList<PageDialog*> dialogs = m_tabs->findChildren<PageDialog*>();
        // The dialog object can be found before it is on the screen, and the tab is to be closed
        // only while it is really showing.
        if (dialogs.isEmpty() || !dialogs.last()->isVisible())
            return;
        shown = dialogs.last();
        // Stopped before the tab is closed, so that a further tick cannot close it twice. The wait
        // at the end also takes the stopped timer as the sign that the dialog was seen.
        watcher.stop();
        if (action == QLatin1String("closeSecondTab"))
            m_tabs->closeSecondTab();
        else
            m_tabs->replaceSecondTab();
        // The answer comes 200 ms after the close, so for that time the dialog is open on a tab
        // that has already gone from the host.
        QTimer::singleShot(200, &answerer, [&] {
            if (shown) {
                if (auto* button = shown->findChild<QPushButton*>(PageDialog::ButtonClass))
                    button->click();
            }
        });
    });
    watcher.start();
    // The page's own timer opens the dialog after this script has returned, so the dialog does not
    // hold up the script call.
    m_tabs->page(1)->runJavaScript(QStringLiteral("setTimeout(() => %1('from the player'), 0)").arg(dialog));
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.isActive(), 30000);
    // The view may go only after the dialog's nested loop has ended, so its deletion is awaited
    // rather than checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), 30000);
    // The engine goes on: tab 0 still answers.
    const auto text = AwaitTask::await(m_page->pageText(0));
    QVERIFY(text.has_value());
}

KOVREL_GUI_TEST_MAIN(TestTabHost)
#include "tst_tabhost.moc"
