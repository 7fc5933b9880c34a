/*
 * Drives the real main window through its widgets and checks what the user would see, what gets
 * stored and what pages get requested. A test builds a fresh Harness, which owns settings, a
 * temporary store and a window, then sends clicks or keys to controls found by object name. Tests
 * that need real pages start a PageServer and compare its request counts and addresses with the
 * state of tab 0. Loading and window placement are asynchronous, so a test first waits for the
 * start-up load or for exposure, and then polls with QTRY macros under a time limit.
 */
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "store/LearnerStore.h"
#include "support/HttpStub.h"
#include "support/RefusedPort.h"
#include "support/RunScript.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/UrlRecorder.h"
#include "ui/AddressRow.h"
#include "ui/MainWindow.h"
#include "ui/StatusLine.h"
#include "ui/StudyPanel.h"
#include "ui/ToolbarRow.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

namespace {

// An upper limit in milliseconds for page loads and scripts. The waits end as soon as their
// condition holds, so a large value slows down only a failing run.
constexpr int loadTimeoutMs = 30000;

// Pages titled after their path on 127.0.0.1, with the requests counted per path.
class PageServer {
public:
    QString url(const QString& path) const { return m_stub.base() + path; }
    // Looks the path up with find rather than operator[], so asking about a path does not create
    // an entry for it. A path that was not requested gives 0. The match is case-sensitive:
    // /page.html and /PAGE.html are counted apart, which startupAddress depends on.
    int hits(const QString& path) const
    {
        std::lock_guard lock(m_lock);
        const auto it = m_hits.find(path.toStdString());
        return it == m_hits.end() ? 0 : it->second;
    }

private:
    // Answers any path with status 200, so a test can invent addresses freely. The count goes up
    // before the reply is built, so a page that has loaded is already in hits(). The first request
    // for a path makes a zero entry through operator[] and raises it to 1.
    HttpStub::Reply serve(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        ++m_hits[path];
        return { 200,
            "<html><head><title>" + path + "</title></head><body><p>page " + path + "</p></body></html>",
            "text/html; charset=utf-8" };
    }

    // Guards m_hits between the stub's handler and the test that reads the counts. It is mutable
    // because hits() is const and still has to lock.
    mutable std::mutex m_lock;
    std::map<std::string, int> m_hits;
    // Declared last on purpose of lifetime: the handler uses m_lock and m_hits, so both exist
    // before the stub is built, and the stub is destroyed before they are.
    HttpStub m_stub { [this](const std::string& path, const std::string&) { return serve(path); } };
};

// Everything one main window needs, built fresh for each test.
struct Harness {
    // With answerMessages the window's messages are collected in the messages list and no box is
    // needed. Pass false when a test has to see the real box or installs an answerer of its own,
    // as closeDuringStudy does.
    explicit Harness(const QString& homeUrl, bool answerMessages = true)
        : data(homeUrl)
    {
        QVERIFY(data.isValid());
        // A shortcut to the store inside data, which keeps the ownership. It is valid for as long
        // as the Harness is.
        store = &data.store();
        // What the window keeps (the panel's place) goes to the test's folder.
        settings.filePath = data.dataDir() + QStringLiteral("kovrel.ini");
        // The settings object stays reachable to the test after this call. Several tests change
        // makerPage or portalHost after construction but before show(), and expect the window to
        // act on the new value.
        window = std::make_unique<MainWindow>(settings, clock, *store, data.dataDir());
        if (answerMessages)
            window->setMessageAnswerer([this](const QString& text) {
                // The text is recorded and an empty optional is returned, meaning that no button
                // was chosen. A test that needs a definite answer has to return a filled one.
                messages << text;
                return std::optional<QMessageBox::StandardButton>();
            });
    }

    // Searches the window's children at all depths and gives null when no child has both that type
    // and that name. Callers that use the result directly rely on the name being present.
    template <typename T> T* find(const QString& name) const { return window->findChild<T*>(name); }

    // The start-up load has sent tab 0 home and that page has finished loading.
    bool showAndLoadHome(const QString& homeUrl)
    {
        bool loaded = false;
        TabHost* tabs = &window->tabs();
        // Connected before show(), so that even a quick load is seen. The handler latches: once
        // tab 0 has reported a finished load while at homeUrl, later signals cannot turn loaded
        // back to false. Loads in other tabs or at other addresses do not count.
        const QMetaObject::Connection watch
            = QObject::connect(tabs, &TabHost::loadFinished, tabs, [&loaded, tabs, homeUrl](int index, bool) {
                  loaded = loaded || (index == 0 && tabs->url(0) == homeUrl);
              });
        if (!window->isVisible())
            window->show();
        const bool ok = QTest::qWaitFor([&loaded] { return loaded; }, loadTimeoutMs);
        // The handler holds a reference to the local variable loaded, so it has to be gone before
        // this function returns.
        QObject::disconnect(watch);
        return ok;
    }

    QString storedHome() const { return store->readHomePage().value; }

    // Members are destroyed in reverse order, so the window goes before the store's data, the
    // clock and the settings it was given. Keep window below them.
    Settings settings;
    Clock clock { 0.01 };
    TempStore data;
    LearnerStore* store = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

// Lists the widgets lying directly in the two rows, labels and hidden buttons included. The null
// name matches children of any name, and the direct-children option leaves out the inner parts of
// a composite control, which follow their parent's enabled state anyway.
QList<QWidget*> rowControls(const Harness& h)
{
    QList<QWidget*> controls;
    for (const char* row : { "pnl4", "Pnl5" })
        controls += h.find<QWidget>(QLatin1String(row))
                        ->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return controls;
}

// An address on 127.0.0.1 where nothing listens: loading it is refused at once.
QString refusedUrl()
{
    // Static, so that repeated calls within one run name the same host and port.
    static const RefusedPort refused;
    return QStringLiteral("http://%1/portal/index.action").arg(refused.hostAndPort());
}

// Turns the asynchronous script call into a plain return value, waiting at most loadTimeoutMs.
// Tests use it to look at the page as the engine has built it rather than at its source.
QVariant evaluate(QWebEngineView* view, const QString& script)
{
    return runScript(view, script, loadTimeoutMs);
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name without the ending, which
// then runs once for each row. Helpers must stay outside the slots, or they would be run as tests.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void chrome();
    void studyPanelReduceRestore();
    void studyPanelDrag_data();
    void studyPanelDrag();
    void studyPanelOffTheTabs_data();
    void studyPanelOffTheTabs();
    void studyPanelPlaceRemembered();
    void buttonsDisabledOnlyInRows();
    void blankAddress_data();
    void blankAddress();
    void goAndSetHome_data();
    void goAndSetHome();
    void analysisChord_data();
    void analysisChord();
    void startupAddress_data();
    void startupAddress();
    void statusColour_data();
    void statusColour();
    void closingSecondTab_data();
    void closingSecondTab();
    void currentUserAsText_data();
    void currentUserAsText();
    void currentUserWanted_data();
    void currentUserWanted();
    void guardKeepsErrorsOffScreen();
    void trayRestore_data();
    void trayRestore();
    void minimiseFollowsTheTray_data();
    void minimiseFollowsTheTray();
    void messageBox();
    void boxesTakeTheKeyboard_data();
    void boxesTakeTheKeyboard();
    void toolbarRequests_data();
    void toolbarRequests();
    void newVersionHint();
    void helpAndMakerPage_data();
    void helpAndMakerPage();
    void helpOpensWithoutADesktopBrowser();
    void makerButtonWithoutAPage();
    void startPage_data();
    void startPage();
    void longStatusElided_data();
    void longStatusElided();
    void closeDuringStudy_data();
    void closeDuringStudy();
    void soundOfThePages_data();
    void soundOfThePages();
    void usableSize_data();
    void usableSize();
    void shownAtUsableSize();
    void keysNamedInHints_data();
    void keysNamedInHints();
    void enterOnGoButton();
    void renderToPng();
};

void TestMainWindow::chrome()
{
    // The blank home page keeps tests that are not about loading independent of a server. The
    // window is not shown in this test, so the values below must already hold after construction.
    Harness h(QStringLiteral("about:blank"));
    QCOMPARE(h.window->objectName(), QStringLiteral("Tfrm_main"));
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Veltrano挂机助手Z2016-02 (kovrel)"));
    QCOMPARE(h.window->font().pixelSize(), 14);

    const QList<QPair<QString, QString>> captions = {
        { "Btn_ref", "转到" },
        { "Btn_sethome", "设为软件主页" },
        { "btn_min", "最小化到托盘" },
        { "Btn_xygn", "学员管理" },
        { "Btn_onelog", "一键登陆" },
        { "Btn_cdfk", "自动换课1" },
        { "BitBtn2", "自动换课2" },
        { "Btn_report", "学习报告" },
        { "Btn_useSM", "如何使用" },
        { "Btn_myhome", "最新软件" },
        { "btn_wyfx", "分析网页" },
    };
    for (const auto& [name, caption] : captions) {
        auto* button = h.find<QPushButton>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), caption);
    }
    // isHidden() is the right question here: isVisible() would be false for every child of a
    // window that has not been shown, so it would prove nothing about this button.
    QVERIFY(h.find<QPushButton>("btn_wyfx")->isHidden());
    QCOMPARE(h.find<QWidget>("pnl4")->height(), 31);
    QCOMPARE(h.find<QWidget>("Pnl5")->height(), 33);
    QCOMPARE(h.find<QStatusBar>("StatusBar1")->height(), 27);
    QCOMPARE(h.find<QLabel>("StatusBar1_panel0")->text(), QStringLiteral("提示："));
    QVERIFY(h.find<TabHost>("pgc1"));
    QVERIFY(h.find<QLineEdit>("lbledit_url"));
    QCOMPARE(h.find<QWidget>("lbl_username")->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void TestMainWindow::studyPanelReduceRestore()
{
    Harness h(QStringLiteral("about:blank"));
    StudyPanel& panel = h.window->studyPanel();
    QVERIFY(panel.isHidden());
    h.window->resize(1024, 700);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // Taken once the window is exposed, and reused in both geometry checks below. Reducing and
    // restoring must change the height only, between 150 and 40, while the top left corner and the
    // width of 402 stay.
    const QPoint place = panel.pos();
    QCOMPARE(panel.size(), QSize(402, 150));
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
    QCOMPARE(panel.findChild<QLabel*>("pnl_ts_stuMode")->text(),
        QStringLiteral("单课程学习模式 [注意：此模式下不会自动换课]"));
    QCOMPARE(panel.findChild<QLabel*>("pnl_ts_stutime")->text(), QStringLiteral("未知"));
    QCOMPARE(panel.findChild<QLabel*>("pnl_ts_thistime")->text(), QStringLiteral("0"));
    QCOMPARE(panel.courseName(), QString());

    auto* button = panel.findChild<QToolButton*>("Pnl_ts_btn");
    // The reduced panel is 40 pixels high. A button reaching below that would be cut off after the
    // first click, and the user could not restore the panel.
    QVERIFY(button->geometry().bottom() < 40);
    QCOMPARE(button->text(), QStringLiteral("_"));
    QVERIFY(button->icon().isNull());
    QTest::mouseClick(button, Qt::LeftButton);
    // A picture of a window to restore, not a character that reads as text.
    QVERIFY(button->text().isEmpty());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->toolTip(), QStringLiteral("提示框最大化"));
    QCOMPARE(panel.geometry(), QRect(place, QSize(402, 40)));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("_"));
    QVERIFY(button->icon().isNull());
    QCOMPARE(button->toolTip(), QStringLiteral("提示框最小化"));
    QCOMPARE(panel.geometry(), QRect(place, QSize(402, 150)));
}

// The page under the tab titles, in the panel's parent's coordinates.
static QRect pageArea(const Harness& h)
{
    QWidget* page = h.window->tabs().currentWidget();
    return QRect(page->mapTo(h.window->studyPanel().parentWidget(), QPoint()), page->size());
}

static QRect tabBarArea(const Harness& h)
{
    QWidget* bar = h.window->tabs().tabBar();
    return QRect(bar->mapTo(h.window->studyPanel().parentWidget(), QPoint()), bar->size());
}

void TestMainWindow::studyPanelOffTheTabs_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tabs");
    QTest::newRow("usable size, course list only") << QSize(1024, 700) << 1;
    QTest::newRow("usable size, with a player tab") << QSize(1024, 700) << 2;
    QTest::newRow("800x500, with a player tab") << QSize(800, 500) << 2;
}

// Both tab titles and the page's top stay in sight, whatever the window's size.
void TestMainWindow::studyPanelOffTheTabs()
{
    QFETCH(QSize, size);
    QFETCH(int, tabs);
    Harness h(QStringLiteral("about:blank"));
    // Only tab 0 exists at first, so replacing the second tab creates it and gives the two-tab
    // rows their player tab.
    if (tabs > 1)
        h.window->tabs().replaceSecondTab();
    h.window->resize(size);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    StudyPanel& panel = h.window->studyPanel();
    panel.show();
    // Polled, because the final position of the panel may come only after the layout has run. The
    // checks that follow read the settled geometry once.
    QTRY_VERIFY(!panel.geometry().intersects(tabBarArea(h)));
    const QRect page = pageArea(h);
    QVERIFY2(page.contains(panel.geometry()),
        qPrintable(QStringLiteral("%1,%2 in %3,%4 %5x%6")
                       .arg(panel.x())
                       .arg(panel.y())
                       .arg(page.x())
                       .arg(page.y())
                       .arg(page.width())
                       .arg(page.height())));
    // The panel has to start at least a third of the way down the page. With a page 600 pixels
    // high that means 200 pixels or more below its top edge, which leaves the page's heading
    // readable.
    QVERIFY(panel.y() - page.top() >= page.height() / 3);
    // tabRect() is in the tab bar's own coordinates. Adding the bar's top left corner brings each
    // title into the coordinates of the panel's geometry.
    for (int i = 0; i < h.window->tabs().count(); ++i)
        QVERIFY(!panel.geometry().intersects(
            h.window->tabs().tabBar()->tabRect(i).translated(tabBarArea(h).topLeft())));

    // A smaller window takes the panel along.
    h.window->resize(size - QSize(200, 100));
    QTRY_VERIFY(pageArea(h).contains(panel.geometry()));
    QVERIFY(!panel.geometry().intersects(tabBarArea(h)));
}

// Where the user drops the panel is kept in the settings file and is where
// the next window puts it.
void TestMainWindow::studyPanelPlaceRemembered()
{
    Harness h(QStringLiteral("about:blank"));
    h.window->resize(1024, 700);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    StudyPanel& panel = h.window->studyPanel();
    panel.show();
    QTRY_VERIFY(!panel.geometry().intersects(tabBarArea(h)));
    // A press and release without a move is no drop: nothing is written.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(!QFile::exists(h.settings.filePath));

    // The press takes hold at (10, 5) and the move goes to (-290, -195), which asks for a shift of
    // 300 pixels left and 200 up. The release is what makes it a drop to be saved.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(&panel, QPoint(10 - 300, 5 - 200));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(10 - 300, 5 - 200));
    // The place is measured from the page's corner, not from the window's. The comparison with
    // panelPlace shows that the file keeps it in this form, so it still fits when the tabs sit
    // elsewhere in the window.
    const QPoint dropped = panel.pos() - pageArea(h).topLeft();
    const Result<Settings> saved = Settings::load(h.settings.filePath);
    // An empty fallbacks list matters as much as a successful load: it shows that no value in the
    // written file had to be replaced when it was read back.
    QVERIFY(saved && saved->fallbacks.isEmpty());
    QCOMPARE(saved->panelPlace, std::optional<QPoint>(dropped));

    // Built from the settings read from disk, so the place can only have come through the file.
    // Being declared after saved and h, this window is destroyed before the objects it was given.
    MainWindow next(*saved, h.clock, *h.store, h.data.dataDir());
    next.resize(1024, 700);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    StudyPanel& again = next.studyPanel();
    again.show();
    QWidget* page = next.tabs().currentWidget();
    // Polled, since the new window puts its panel in place as its layout settles. Both windows
    // have the same size, so the stored offset fits and must come back exactly.
    QTRY_COMPARE(again.pos() - page->mapTo(again.parentWidget(), QPoint()), dropped);
    // A window too small for that place keeps the panel inside.
    next.resize(500, 400);
    QTRY_VERIFY(again.parentWidget()->rect().contains(again.geometry()));
}

void TestMainWindow::studyPanelDrag_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("target");
    // An empty target means the panel itself. The last row names a child label, because a press
    // that lands on a value has to drag the whole panel as well.
    QTest::newRow("left button on the panel") << Qt::LeftButton << QString();
    QTest::newRow("right button on the panel") << Qt::RightButton << QString();
    QTest::newRow("middle button on the panel") << Qt::MiddleButton << QString();
    QTest::newRow("right button on a value label") << Qt::RightButton << QStringLiteral("pnl_ts_thistime");
}

void TestMainWindow::studyPanelDrag()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, target);
    Harness h(QStringLiteral("about:blank"));
    h.window->show();
    StudyPanel& panel = h.window->studyPanel();
    panel.show();
    QWidget* grabbed = target.isEmpty() ? &panel : panel.findChild<QWidget*>(target);
    const QPoint start = panel.pos();

    QTest::mousePress(grabbed, button, {}, QPoint(10, 5));
    // The positions are relative to the grabbed widget: from (10, 5) to (40, 30) the pointer
    // travels 30 right and 25 down, and the panel has to follow by exactly that much.
    QTest::mouseMove(grabbed, QPoint(40, 30));
    QCOMPARE(panel.pos(), start + QPoint(30, 25));
    // The pointer has not moved since: the grab point is still under it.
    QTest::mouseMove(grabbed, QPoint(10, 5));
    QCOMPARE(panel.pos(), start + QPoint(30, 25));
    QTest::mouseRelease(grabbed, button, {}, QPoint(10, 5));
    QCOMPARE(panel.size(), QSize(402, 150));
}

void TestMainWindow::buttonsDisabledOnlyInRows()
{
    Harness h(QStringLiteral("about:blank"));
    // With a maker's page every row control has something to do (makerButtonWithoutAPage covers the other
    // case).
    h.settings.makerPage = QStringLiteral("http://127.0.0.1:9/maker.html");
    h.window->show();
    h.window->studyPanel().show();
    const QList<QWidget*> controls = rowControls(h);
    // Guards the loops below: with an empty or short list they would pass without having checked
    // the controls. Raise the number when a row gains controls, and lower it only when one is
    // really removed.
    QVERIFY(controls.size() >= 14);

    h.window->setButtonsEnabled(false);
    for (QWidget* control : controls)
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // What must stay usable while the rows are off: the tabs and the page in them, the panel's
    // reduce button, the status bar and the tray menu with its two actions.
    QVERIFY(h.find<QWidget>("pgc1")->isEnabled());
    QVERIFY(h.window->tabs().view(0)->isEnabled());
    QVERIFY(h.find<QWidget>("Pnl_ts_btn")->isEnabled());
    QVERIFY(h.find<QStatusBar>("StatusBar1")->isEnabled());
    for (const char* item : { "N1", "N5" })
        QVERIFY(h.find<QAction>(QLatin1String(item))->isEnabled());
    QVERIFY(h.find<QMenu>("PopupMenu1")->isEnabled());

    h.window->setButtonsEnabled(true);
    for (QWidget* control : controls)
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
}

void TestMainWindow::blankAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trigger");
    // Each row pairs another kind of blank text with another trigger. An empty trigger means Enter
    // in the address line; otherwise it is the name of the button to click.
    QTest::newRow("blanks, Enter") << QStringLiteral("   ") << QString();
    QTest::newRow("blanks and a tab, 转到") << QStringLiteral(" \t ") << QStringLiteral("Btn_ref");
    QTest::newRow("empty, 设为软件主页") << QString() << QStringLiteral("Btn_sethome");
}

void TestMainWindow::blankAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, trigger);
    PageServer server;
    const QString home = server.url(QStringLiteral("/home.html"));
    Harness h(home);
    QVERIFY(h.showAndLoadHome(home));
    // The spy starts only after the home page has finished, so any signal it records was caused by
    // the trigger.
    QSignalSpy loads(&h.window->tabs(), &TabHost::loadFinished);

    auto* edit = h.find<QLineEdit>("lbledit_url");
    edit->setText(text);
    if (trigger.isEmpty())
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(h.find<QPushButton>(trigger), Qt::LeftButton);

    QTRY_COMPARE(h.messages, QStringList { QStringLiteral("请输入网址！") });
    // A load that should not happen sends no signal to wait for. The short pause gives a wrongly
    // started one time to finish before the count is checked.
    QTest::qWait(300);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(h.window->tabs().url(0), home);
    QCOMPARE(h.storedHome(), home);
}

void TestMainWindow::goAndSetHome_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("savesHome");
    QTest::newRow("Enter") << QString() << false;
    QTest::newRow("转到") << QStringLiteral("Btn_ref") << false;
    QTest::newRow("设为软件主页") << QStringLiteral("Btn_sethome") << true;
}

void TestMainWindow::goAndSetHome()
{
    QFETCH(QString, trigger);
    QFETCH(bool, savesHome);
    PageServer server;
    const QString home = server.url(QStringLiteral("/home.html"));
    const QString next = server.url(QStringLiteral("/next.html"));
    Harness h(home);
    QVERIFY(h.showAndLoadHome(home));

    auto* edit = h.find<QLineEdit>("lbledit_url");
    // The blanks around the address must be removed before it is used: the tab, the address line
    // and, for the third row, the stored home page are all compared with the bare address.
    edit->setText(QStringLiteral("  ") + next + QStringLiteral(" \t"));
    if (trigger.isEmpty())
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(h.find<QPushButton>(trigger), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(h.window->tabs().url(0), next, loadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), next, loadTimeoutMs);
    QVERIFY(h.messages.isEmpty());
    // Read only after the navigation is complete. For the two plain navigation rows this proves
    // that going to a page leaves the stored home page alone.
    QCOMPARE(h.storedHome(), savesHome ? next : home);
}

void TestMainWindow::analysisChord_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("Ctrl+Alt+F") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << true;
    // Extra modifiers do not spoil the chord: Shift on top of Ctrl and Alt still toggles. Either
    // Ctrl or Alt missing does.
    QTest::newRow("Ctrl+Alt+Shift+F")
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+F") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Alt+F") << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void TestMainWindow::analysisChord()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, toggles);
    Harness h(QStringLiteral("about:blank"));
    // The window has to be shown, since isVisible() is true for a button only when its window is
    // visible as well.
    h.window->show();
    auto* edit = h.find<QLineEdit>("lbledit_url");
    auto* analysis = h.find<QPushButton>("btn_wyfx");

    // Sent to the address line, so the chord has to work while the user is typing there. The first
    // press shows the button and the second hides it again; in the rows that do not toggle it
    // stays hidden both times.
    QTest::keyClick(edit, Qt::Key_F, modifiers);
    QCOMPARE(analysis->isVisible(), toggles);
    QTest::keyClick(edit, Qt::Key_F, modifiers);
    QVERIFY(!analysis->isVisible());
}

void TestMainWindow::startupAddress_data()
{
    QTest::addColumn<QString>("secondHome");
    QTest::addColumn<bool>("navigates");
    QTest::newRow("same address") << QStringLiteral("/page.html") << false;
    QTest::newRow("letter case differs") << QStringLiteral("/PAGE.html") << true;
}

// At the first show tab 0 goes home; a second start-up load against the same
// home page leaves it alone, one whose address differs only in case reloads.
void TestMainWindow::startupAddress()
{
    QFETCH(QString, secondHome);
    QFETCH(bool, navigates);
    PageServer server;
    const QString home = server.url(QStringLiteral("/page.html"));
    Harness h(home);
    int updateChecks = 0;
    // Connected before the window is shown, so the signal of the start-up load is counted too. It
    // is expected once per start-up load, whether or not tab 0 has to navigate.
    QObject::connect(h.window.get(), &MainWindow::homePageLoaded, [&updateChecks] { ++updateChecks; });
    QVERIFY(h.showAndLoadHome(home));
    QCOMPARE(h.find<QLineEdit>("lbledit_url")->text(), home);
    QCOMPARE(updateChecks, 1);
    // One request shows that start-up did not fetch the home page twice. It is also the base for
    // the check at the end, where the same-address row must still find 1.
    QCOMPARE(server.hits(QStringLiteral("/page.html")), 1);

    const QString second = server.url(secondHome);
    QCOMPARE(h.store->saveHomePage(second), StoreStatus::Ok);
    QSignalSpy loads(&h.window->tabs(), &TabHost::loadFinished);
    h.window->loadHomePage();
    // Checked without waiting, so the signal and the new text in the address line have to come
    // from within loadHomePage() itself. Only the page load that may follow is asynchronous.
    QCOMPARE(updateChecks, 2);
    QCOMPARE(h.find<QLineEdit>("lbledit_url")->text(), second);
    if (navigates) {
        QTRY_COMPARE_WITH_TIMEOUT(h.window->tabs().url(0), second, loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.hits(secondHome), 1, loadTimeoutMs);
    } else {
        // When no navigation is expected there is nothing to poll for. A second is given for an
        // unwanted load to appear, then both the tab's signals and the server's count must be
        // unchanged.
        QTest::qWait(1000);
        QCOMPARE(loads.count(), 0);
        QCOMPARE(server.hits(QStringLiteral("/page.html")), 1);
    }
}

void TestMainWindow::statusColour_data()
{
    QTest::addColumn<bool>("failed");
    QTest::newRow("failure") << true;
    QTest::newRow("normal progress") << false;
}

void TestMainWindow::statusColour()
{
    QFETCH(bool, failed);
    Harness h(QStringLiteral("about:blank"));
    auto* bar = h.find<QStatusBar>("StatusBar1");
    const QColor face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(bar->palette().color(QPalette::Window), face);

    // The opposite state is set first, so the row really tests a change and the last call has to
    // win. Two messages follow, because a new text must replace the old one while leaving the
    // colour as it was.
    h.window->setStatusFailed(!failed);
    h.window->setStatusFailed(failed);
    h.window->setStatus(QStringLiteral("第一条"));
    h.window->setStatus(QStringLiteral("一键登陆失败！"));
    QCOMPARE(h.find<QLabel>("StatusBar1_panel1")->text(), QStringLiteral("一键登陆失败！"));
    QCOMPARE(bar->palette().color(QPalette::Window), failed ? QColor(Qt::red) : face);
    QCOMPARE(h.find<QLabel>("StatusBar1_panel0")->text(), QStringLiteral("提示："));
}

void TestMainWindow::closingSecondTab_data()
{
    QTest::addColumn<bool>("byPgc1Close");
    // The two ways of closing differ in their side effect. closeSecondTab() leaves the failed
    // message in red, so the user can still read why the course stopped; closeActiveTab() clears
    // the text and restores the normal colour.
    QTest::newRow("closing tab 1 keeps the status bar") << false;
    QTest::newRow("closing the active tab resets it") << true;
}

void TestMainWindow::closingSecondTab()
{
    QFETCH(bool, byPgc1Close);
    Harness h(QStringLiteral("about:blank"));
    h.window->show();
    TabHost& tabs = h.window->tabs();
    tabs.replaceSecondTab();
    QCOMPARE(tabs.count(), 2);
    h.window->setStatus(QStringLiteral("课程播放失败！"));
    h.window->setStatusFailed(true);

    if (byPgc1Close)
        tabs.closeActiveTab();
    else
        tabs.closeSecondTab();
    QCOMPARE(tabs.count(), 1);
    auto* bar = h.find<QStatusBar>("StatusBar1");
    const QString text = h.find<QLabel>("StatusBar1_panel1")->text();
    if (byPgc1Close) {
        // Read straight after the tab is gone, so the reset has to be part of closing and may not
        // wait for the event loop.
        QCOMPARE(text, QString());
        QCOMPARE(bar->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    } else {
        QCOMPARE(text, QStringLiteral("课程播放失败！"));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(Qt::red));
    }
}

void TestMainWindow::currentUserAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << QStringLiteral("张三");
    // As markup this name would show only its bold part and an image. Each tag must come out as
    // the characters typed.
    QTest::newRow("markup in the name") << QStringLiteral("<b>李四</b><img src=x>");
}

void TestMainWindow::currentUserAsText()
{
    QFETCH(QString, name);
    Harness h(QStringLiteral("about:blank"));
    h.window->showCurrentUser(name);
    auto* label = h.find<QLabel>("lbl_username");
    QCOMPARE(label->text(), name);
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // What a tool tip shows: rendered when it looks like markup, else as it is.
    const QString tip = h.find<QSystemTrayIcon>("MyTrayIcon")->toolTip();
    QString shown = tip;
    if (Qt::mightBeRichText(tip)) {
        QTextDocument document;
        document.setHtml(tip);
        shown = document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
    }
    QCOMPARE(shown, QStringLiteral("当前登陆学员：") + name);
}

void TestMainWindow::currentUserWanted_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("当前学员：") << QStringLiteral("lbl_curuser");
    QTest::newRow("lbl_username") << QStringLiteral("lbl_username");
}

void TestMainWindow::currentUserWanted()
{
    QFETCH(QString, label);
    Harness h(QStringLiteral("about:blank"));
    int calls = 0;
    QObject::connect(h.window.get(), &MainWindow::currentUserWanted, [&calls] { ++calls; });
    // The signal and the hook are both watched before show(), since start-up may fire them as soon
    // as events are processed.
    QSignalSpy homeAsked(h.window.get(), &MainWindow::homePageLoaded);
    h.window->show();
    // The start-up load may call the hook too: it is over before the clicks.
    QTRY_COMPARE_WITH_TIMEOUT(homeAsked.count(), 1, loadTimeoutMs);
    // The signal alone says that the home page was asked for. Waiting for tab 0 to settle makes
    // sure a late call of the hook cannot slip in between the two click counts.
    QCOMPARE(QCoro::waitFor(h.window->tabs().settle(0)), PageLoad::Loaded);

    // Only the difference matters, because the number of calls during start-up is not fixed here.
    // A left click adds one, a right click nothing.
    const int before = calls;
    QTest::mouseClick(h.find<QLabel>(label), Qt::LeftButton);
    QCOMPARE(calls, before + 1);
    QTest::mouseClick(h.find<QLabel>(label), Qt::RightButton);
    QCOMPARE(calls, before + 1);
}

// A hook that throws after a failed page and a timer tick that throws: neither
// shows anything, both are logged, and the next load and tick still run.
void TestMainWindow::guardKeepsErrorsOffScreen()
{
    PageServer server;
    const QString home = server.url(QStringLiteral("/home.html"));
    // The window keeps its own message box here. With the collecting answerer an error message
    // would go into a list, and the search for visible boxes below could not find it.
    Harness h(home, false);
    AppLog::instance().openFile(h.data.dataDir());
    int hookCalls = 0;
    QObject::connect(h.window.get(), &MainWindow::currentUserWanted, [&hookCalls] {
        // The counter goes up before the throw, so a call is seen even though it ends in an error.
        // The exception leaves a slot, and the code that emits the signal has to stop it before it
        // reaches Qt's event loop.
        ++hookCalls;
        throw std::runtime_error("no user on this page");
    });
    QVERIFY(h.showAndLoadHome(home));

    const int afterHome = hookCalls;
    // Port 1 is expected to refuse the connection. The page fails, and the hook must be called
    // again all the same.
    h.window->tabs().navigate(0, QUrl(QStringLiteral("http://127.0.0.1:1/refused")));
    QTRY_VERIFY_WITH_TIMEOUT(hookCalls > afterHome, loadTimeoutMs);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] {
        // The guard sits inside the slot, so the exception is caught before it can pass into the
        // event loop, which is not made to carry it.
        Guard::run(QStringLiteral("TSTimerTimer"), [&ticks] {
            ++ticks;
            throw std::runtime_error("tick failed");
        });
    });
    timer.start(20);
    // Three ticks show that the timer outlives the error: the first one throws, and the next two
    // come only if nothing was stopped by it.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
    QVERIFY(timer.isActive());

    // Looks at the application's top-level widgets, which also finds a box that has no parent. The
    // check after it searches the window's children and also catches a box that exists but is not
    // visible.
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(top) || !top->isVisible(), "an error reached the screen");
    QVERIFY(!h.window->findChild<QMessageBox*>());

    const QString text = TestFiles::logOf(h.data.dataDir());
    // The log is where both errors have to end up, each with the name of the guarded step and the
    // text of the exception. The first name is supplied by the window, the second by this test.
    QVERIFY(text.contains(QStringLiteral("error in getcurruser: no user on this page")));
    QVERIFY(text.contains(QStringLiteral("error in TSTimerTimer: tick failed")));
}

void TestMainWindow::trayRestore_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("left click on the icon") << false;
    QTest::newRow("打开主窗口") << true;
}

void TestMainWindow::trayRestore()
{
    QFETCH(bool, fromMenu);
    Harness h(QStringLiteral("about:blank"));
    // Answers for the desktop, so the test gives the same result on a machine without a system
    // tray.
    h.window->setTrayCheck([] { return true; });
    h.window->show();
    auto* tray = h.find<QSystemTrayIcon>("MyTrayIcon");
    QVERIFY(!tray->isVisible());

    QTest::mouseClick(h.find<QPushButton>("btn_min"), Qt::LeftButton);
    QVERIFY(tray->isVisible());
    QVERIFY(!h.window->isVisible());

    // The tray's signal is emitted directly, since the icon may not exist on the test's screen.
    // Context is the reason sent when the icon's menu is asked for; it must not bring the window
    // back, or the menu could not be used while the window is hidden.
    emit tray->activated(QSystemTrayIcon::Context);
    QVERIFY(!h.window->isVisible());
    if (fromMenu)
        h.find<QAction>("N1")->trigger();
    else
        emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(h.window->isVisible());
    QVERIFY(!tray->isVisible());
}

void TestMainWindow::minimiseFollowsTheTray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray: hidden behind the icon") << true;
    QTest::newRow("no tray: minimised, so it can be brought back") << false;
}

void TestMainWindow::minimiseFollowsTheTray()
{
    QFETCH(bool, trayAvailable);
    Harness h(QStringLiteral("about:blank"));
    h.window->setTrayCheck([trayAvailable] { return trayAvailable; });
    h.window->show();
    QTest::mouseClick(h.find<QPushButton>("btn_min"), Qt::LeftButton);
    QCOMPARE(h.find<QSystemTrayIcon>("MyTrayIcon")->isVisible(), trayAvailable);
    // Qt counts a minimised window as visible. That is why the row without a tray expects true
    // here and asks for the minimised state separately; it is polled because the window system
    // applies it later.
    QCOMPARE(h.window->isVisible(), !trayAvailable);
    if (!trayAvailable)
        QTRY_VERIFY(h.window->isMinimized());
}

// The program's own box is shown without blocking, carries the name the
// page-dialog sweep skips, and gives back the button the user pressed.
void TestMainWindow::messageBox()
{
    Harness h(QStringLiteral("about:blank"), false);
    h.window->show();
    // askYesNo() returns a task at once, and the answer comes only after a click. The test has to
    // keep the event loop running through the QTRY macro until the box is up.
    QCoro::Task<bool> answer = h.window->askYesNo(MessageIcon::Warning, QStringLiteral("<b>继续？</b>"));
    QMessageBox* box = nullptr;
    QTRY_VERIFY(
        (box = h.window->findChild<QMessageBox*>(QStringLiteral("kovrelMessage"))) && box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("<b>继续？</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // No is the default, so pressing Enter by habit does not agree to anything.
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    QVERIFY(QCoro::waitFor(answer));

    // With nobody present the question must resolve by itself to false, the same answer as No.
    // Waiting on the task would hang if a box were opened instead.
    h.window->setUnattended(true);
    QCoro::Task<bool> unattended = h.window->askYesNo(MessageIcon::Warning, QStringLiteral("无人值守"));
    QVERIFY(!QCoro::waitFor(unattended));
    // The first box may be deleted only when control returns to the event loop, so its
    // disappearance is polled. No box of any name may be left.
    QTRY_VERIFY(!h.window->findChild<QMessageBox*>());
}

void TestMainWindow::boxesTakeTheKeyboard_data()
{
    QTest::addColumn<bool>("overADialog");
    QTest::newRow("over the window") << false;
    QTest::newRow("over a dialog of the window") << true;
}

// One box after another, each in front of what raised it and answered by
// Enter: a box left under a dialog's modality, or without the keyboard, is
// one the user cannot close.
void TestMainWindow::boxesTakeTheKeyboard()
{
    QFETCH(bool, overADialog);
    Harness h(QStringLiteral("about:blank"), false);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // The dialog lives on the stack but has the window as its parent. It is declared after h, so
    // it is destroyed first and takes itself off the parent's list of children; in the other order
    // the window would delete it.
    QDialog dialog(h.window.get());
    QWidget* owner = h.window.get();
    if (overADialog) {
        // open() makes the dialog modal to its window. From then on a box belonging to the main
        // window could not receive input, so the expected owner changes to the dialog.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        owner = &dialog;
    }
    // Three rounds, because each box has to give the keyboard back in such a way that the
    // following one can take it.
    for (int i = 0; i < 3; ++i) {
        QCoro::Task<> shown
            = h.window->showMessage(MessageIcon::Information, QStringLiteral("第%1个").arg(i + 1));
        QMessageBox* box = nullptr;
        QTRY_VERIFY(
            (box = h.window->findChild<QMessageBox*>(QStringLiteral("kovrelMessage"))) && box->isVisible());
        QCOMPARE(box->parentWidget(), owner);
        QTRY_COMPARE(QApplication::activeWindow(), box);
        // The key goes to whatever widget has the focus, as it would for a user. Sending it to the
        // box directly would pass even when the box had no keyboard focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Bounded first: a box that Enter did not close would leave the task waiting for ever.
        QTRY_VERIFY(!h.window->findChild<QMessageBox*>(QStringLiteral("kovrelMessage")));
        QCoro::waitFor(shown);
    }
}

// Each toolbar button says what the user asked for; nothing else happens in the window.
void TestMainWindow::toolbarRequests_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("request");
    QTest::newRow("学员管理") << QStringLiteral("Btn_xygn") << 0;
    QTest::newRow("一键登陆") << QStringLiteral("Btn_onelog") << 1;
    QTest::newRow("自动换课1") << QStringLiteral("Btn_cdfk") << 2;
    QTest::newRow("自动换课2") << QStringLiteral("BitBtn2") << 3;
    QTest::newRow("分析网页") << QStringLiteral("btn_wyfx") << 4;
}

void TestMainWindow::toolbarRequests()
{
    QFETCH(QString, button);
    QFETCH(int, request);
    Harness h(QStringLiteral("about:blank"));
    h.window->show();
    ToolbarRow& toolbar = h.window->toolbar();
    // The position in this list is the request number used in the table, so the order must match
    // the rows. Spies cannot be copied, hence the pointers, which are deleted at the end.
    QList<QSignalSpy*> spies { new QSignalSpy(&toolbar, &ToolbarRow::learnersRequested),
        new QSignalSpy(&toolbar, &ToolbarRow::loginRequested),
        new QSignalSpy(&toolbar, &ToolbarRow::unfinishedCoursesRequested),
        new QSignalSpy(&toolbar, &ToolbarRow::specialClassRequested),
        new QSignalSpy(&toolbar, &ToolbarRow::pageAnalysisRequested) };
    // The analysis button is hidden at first. The chord has to show it before it can be clicked.
    if (button == QLatin1String("btn_wyfx"))
        QTest::keyClick(h.find<QLineEdit>("lbledit_url"), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(h.find<QPushButton>(button), Qt::LeftButton);
    // All five counts are compared, so a button that also triggered a neighbour's request would
    // fail as surely as one that triggered nothing.
    for (int i = 0; i < spies.size(); ++i)
        QCOMPARE(spies.at(i)->count(), i == request ? 1 : 0);
    qDeleteAll(spies);
}

void TestMainWindow::newVersionHint()
{
    Harness h(QStringLiteral("about:blank"));
    auto* maker = h.find<QPushButton>("Btn_myhome");
    QCOMPARE(maker->text(), QStringLiteral("最新软件"));
    h.window->toolbar().showNewVersionHint();
    QCOMPARE(maker->text(), QStringLiteral("有新软件"));
}

void TestMainWindow::helpAndMakerPage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("makerPage");
    QTest::addColumn<QString>("expected"); // "help" stands for the help file of the data folder
    QTest::newRow("如何使用") << QStringLiteral("Btn_useSM") << QString() << QStringLiteral("help");
    QTest::newRow("最新软件 with a page")
        << QStringLiteral("Btn_myhome") << QStringLiteral("http://127.0.0.1:9/maker.html")
        << QStringLiteral("http://127.0.0.1:9/maker.html");
    QTest::newRow("最新软件 without a page") << QStringLiteral("Btn_myhome") << QString() << QString();
}

void TestMainWindow::helpAndMakerPage()
{
    QFETCH(QString, button);
    QFETCH(QString, makerPage);
    QFETCH(QString, expected);
    Harness h(QStringLiteral("about:blank"));
    h.settings.makerPage = makerPage;
    h.window->show();
    UrlRecorder recorder;
    // The handlers catch openUrl() for these two schemes, so no real browser starts and nothing is
    // fetched. They apply to the whole process, which is why they are removed right after the
    // click.
    for (const char* scheme : { "file", "http" })
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");

    QTest::mouseClick(h.find<QPushButton>(button), Qt::LeftButton);
    for (const char* scheme : { "file", "http" })
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));

    QList<QUrl> wanted;
    // The data folder is known only once the Harness exists, so the table carries a word for the
    // help file and the address is built here. An empty expectation leaves the list empty: the
    // click must open nothing.
    if (expected == QLatin1String("help"))
        wanted << QUrl::fromLocalFile(h.data.dataDir() + QStringLiteral("教程.html"));
    else if (!expected.isEmpty())
        wanted << QUrl(expected);
    QCOMPARE(recorder.opened, wanted);
}

void TestMainWindow::helpOpensWithoutADesktopBrowser()
{
    Harness h(QStringLiteral("about:blank"));
    QList<QUrl> asked;
    // Returning false reports that the desktop could not open the address. That is what makes the
    // window fall back to showing the help by itself.
    h.window->setUrlOpener([&asked](const QUrl& url) {
        asked << url;
        return false;
    });
    h.window->show();
    const QUrl help = QUrl::fromLocalFile(h.data.dataDir() + QStringLiteral("教程.html"));
    // The file has to exist before the click, since the window's own view loads it. Its title is
    // then the proof that this very file was displayed.
    QFile page(help.toLocalFile());
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>help fixture</title></head><body>教程</body></html>");
    page.close();

    QTest::mouseClick(h.find<QPushButton>("Btn_useSM"), Qt::LeftButton);
    QCOMPARE(asked, QList<QUrl> { help });
    auto* helpWindow = h.find<QWidget>("helpWindow");
    QVERIFY(helpWindow);
    QVERIFY(helpWindow->isVisible());
    auto* view = helpWindow->findChild<QWebEngineView*>("helpView");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("help fixture"), loadTimeoutMs);

    // A second click brings the same window back rather than a new one.
    helpWindow->hide();
    QTest::mouseClick(h.find<QPushButton>("Btn_useSM"), Qt::LeftButton);
    QVERIFY(helpWindow->isVisible());
    QCOMPARE(h.window->findChildren<QWidget*>("helpWindow").size(), 1);
}

void TestMainWindow::makerButtonWithoutAPage()
{
    Harness h(QStringLiteral("about:blank"));
    h.window->show();
    auto* maker = h.find<QPushButton>("Btn_myhome");
    QVERIFY(!maker->isEnabled());
    // The hint names the setting to fill in, so the user can find out why the button is dead.
    QVERIFY2(maker->toolTip().contains(QStringLiteral("ui/makerPage")), qPrintable(maker->toolTip()));

    // Re-enabling the rows after a run does not bring it back.
    h.window->setButtonsEnabled(false);
    h.window->setButtonsEnabled(true);
    QVERIFY(!maker->isEnabled());
    QVERIFY(h.find<QPushButton>("Btn_useSM")->isEnabled());

    Harness configured(QStringLiteral("about:blank"));
    configured.settings.makerPage = QStringLiteral("http://127.0.0.1:9/maker.html");
    configured.window->show();
    auto* live = configured.find<QPushButton>("Btn_myhome");
    QVERIFY(live->isEnabled());
    QVERIFY(!live->toolTip().contains(QStringLiteral("ui/makerPage")));
}

void TestMainWindow::startPage_data()
{
    QTest::addColumn<bool>("withLearner");
    QTest::addColumn<bool>("homeReachable");
    QTest::addColumn<bool>("shown");
    // The start page needs both conditions, no learner and a home page that cannot be reached.
    // Either one missing leaves tab 0 with the home page or its error.
    QTest::newRow("first start: no learner, home out of reach") << false << false << true;
    QTest::newRow("a learner: the failed home page stays") << true << false << false;
    QTest::newRow("home page reachable") << false << true << false;
}

void TestMainWindow::startPage()
{
    QFETCH(bool, withLearner);
    QFETCH(bool, homeReachable);
    QFETCH(bool, shown);
    PageServer server;
    const QString home = homeReachable ? server.url(QStringLiteral("/home.html")) : refusedUrl();
    Harness h(home);
    // The path mixes Chinese characters with something that looks like a tag. It checks that the
    // start page shows both unchanged.
    h.settings.filePath = QStringLiteral("/home/用户/.config/pelmar/kovrel<b>.ini");
    h.settings.portalHost = QStringLiteral("portal.veltrano.example");
    if (withLearner)
        QCOMPARE(h.store->add(TempStore::learner(QStringLiteral("张三"))), StoreStatus::Ok);
    // True for the refused address as well, because the wait counts failed loads. The start page,
    // if there is one, comes after that.
    QVERIFY(h.showAndLoadHome(home));

    QWebEngineView* view = h.window->tabs().view(0);
    const QString welcome = QStringLiteral("欢迎使用 Veltrano挂机助手");
    if (!shown) {
        // Nothing comes after the home page's own load: give a start page time to appear, then check it did
        // not.
        QTest::qWait(3000);
        QVERIFY(view->title() != welcome);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), welcome, loadTimeoutMs);
    QCOMPARE(view->url().scheme(), QStringLiteral("qrc"));
    const QString text = evaluate(view, QStringLiteral("document.body.innerText")).toString();
    // kovrel's own page has no address worth showing.
    QCOMPARE(h.find<QLineEdit>("lbledit_url")->text(), QString());
    for (const QString& needed :
        { QStringLiteral("学员管理"), QStringLiteral("一键登陆"), QStringLiteral("“设置”按钮"),
            QStringLiteral("--demo"), QStringLiteral("/home/用户/.config/pelmar/kovrel<b>.ini"),
            QStringLiteral("portal.veltrano.example"), home })
        QVERIFY2(text.contains(needed), qPrintable(needed));
    // The settings path is the user's text: it stays text, never markup.
    QCOMPARE(
        evaluate(view, QStringLiteral("document.querySelectorAll('#settingsFile b').length")).toInt(), 0);
    // The href property gives the address in its encoded form, so the Chinese file name has to be
    // encoded on the expected side too before the two can match.
    QCOMPARE(evaluate(view, QStringLiteral("document.getElementById('helpLink').href")).toString(),
        QUrl::fromLocalFile(h.data.dataDir() + QStringLiteral("教程.html")).toString(QUrl::FullyEncoded));
}

void TestMainWindow::longStatusElided_data()
{
    const QString notFound
        = QStringLiteral("找不到登陆口！！！！！自动登陆失败！。可能的原因：系统中学员：张三  的登陆网址不是"
                         "Veltrano的登陆前有登陆口的那个网址 或有学员帐号已在软件中登陆。错误代号：1-1");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("elided");
    QTest::newRow("fits") << QStringLiteral("登陆成功！") << 800 << false;
    // The same message appears at 1600 and at 800 pixels. Only the second is cut, so the decision
    // must depend on the room there is and not on a fixed length.
    QTest::newRow("a long reason, a window wide enough for it") << notFound << 1600 << false;
    QTest::newRow("a long reason, a narrow window") << notFound << 800 << true;
    QTest::newRow("too long, looks like markup")
        << QStringLiteral("课程 <b>加粗的课程名称</b> <img src=x> 打开失败，") + QString(60, QChar(0x5B57))
        << 800 << true;
}

// The message has the bar's whole width: cut only where the window is too
// narrow for it, and then whole in its tooltip; a text never widens the bar.
void TestMainWindow::longStatusElided()
{
    QFETCH(QString, text);
    QFETCH(int, windowWidth);
    QFETCH(bool, elided);
    Harness h(QStringLiteral("about:blank"));
    h.window->show();
    // A maximised window would not keep the requested width, so the state is reset before
    // resizing.
    h.window->setWindowState(Qt::WindowNoState);
    h.window->resize(windowWidth, 500);
    QTRY_COMPARE(h.window->width(), windowWidth);
    auto* panel = h.find<QLabel>("StatusBar1_panel1");
    auto* bar = h.window->findChild<StatusLine*>();
    // Less than 120 pixels may go to the prompt and the margins: in a bar 800 wide the message
    // gets more than 680. The wait also lets the layout finish before the width is recorded.
    QTRY_VERIFY2(panel->width() > bar->width() - 120,
        qPrintable(QStringLiteral("%1 of %2").arg(panel->width()).arg(bar->width())));
    // Recorded before the text is set and compared afterwards. A label that grew with its text
    // would push the bar, and with it the window, wider.
    const int width = panel->width();
    h.window->setStatus(text);

    // The status line still returns the whole message; only the label is shortened.
    QCOMPARE(h.window->findChild<StatusLine*>()->text(), text);
    QCOMPARE(panel->width(), width);
    QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
    if (!elided) {
        QCOMPARE(panel->text(), text);
        QCOMPARE(panel->toolTip(), QString());
        return;
    }
    // A cut text ends in an ellipsis. With that one character removed, the rest must be the
    // beginning of the message, so the cut is at the end and nothing inside is changed.
    QVERIFY(panel->text().endsWith(QChar(0x2026)));
    QVERIFY(text.startsWith(panel->text().chopped(1)));
    // The whole text in the tooltip, shown as text even where it looks like markup.
    if (Qt::mightBeRichText(panel->toolTip())) {
        QTextDocument tip;
        tip.setHtml(panel->toolTip());
        QCOMPARE(tip.toPlainText().replace(QChar::Nbsp, QLatin1Char(' ')), text);
    } else {
        QCOMPARE(panel->toolTip(), text);
    }

    // A short message after a long one has to clear the old tooltip, or it would go on showing
    // text that no longer applies.
    h.window->setStatus(QStringLiteral("短"));
    QCOMPARE(panel->toolTip(), QString());
}

void TestMainWindow::closeDuringStudy_data()
{
    QTest::addColumn<bool>("studying");
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("fromTray");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // The question is asked only while studying with a user present. The window closes when there
    // is no study, when the user answers Yes, or when it runs unattended.
    QTest::newRow("no study: closes at once") << false << false << false << no << false << true;
    QTest::newRow("studying, the user keeps it") << true << false << false << no << true << false;
    QTest::newRow("studying, the user stops it") << true << false << false << yes << true << true;
    QTest::newRow("studying, 退出 in the tray, kept") << true << false << true << no << true << false;
    QTest::newRow("studying, headless: never asks") << true << true << false << no << false << true;
}

void TestMainWindow::closeDuringStudy()
{
    QFETCH(bool, studying);
    QFETCH(bool, unattended);
    QFETCH(bool, fromTray);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    Harness h(QStringLiteral("about:blank"), false);
    QStringList questions;
    // A filled optional stands for the button pressed, so no box appears and the closing can go
    // on. The texts are kept to check how often the question was asked and what it said.
    h.window->setMessageAnswerer([&questions, answer](const QString& text) {
        questions << text;
        return std::optional<QMessageBox::StandardButton>(QMessageBox::StandardButton(answer));
    });
    h.window->setUnattended(unattended);
    bool running = studying;
    h.window->setStudyingCheck([&running] { return running; });
    QSignalSpy stops(h.window.get(), &MainWindow::studyStopRequested);
    // Plays the part of the study: on request it ends, and the check above then answers false.
    // Without this the window would go on hearing that a study is running after it had asked for
    // the stop.
    QObject::connect(h.window.get(), &MainWindow::studyStopRequested, [&running] { running = false; });
    h.window->show();

    if (fromTray)
        h.find<QAction>("N5")->trigger();
    else
        h.window->close();
    QTRY_COMPARE_WITH_TIMEOUT(h.window->isVisible(), !closed, 10000);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(questions.first().contains(QStringLiteral("停止学习")));
    // The stop is requested exactly once, and only after the user has agreed. A window that closes
    // without asking sends no request, not even in the unattended row that was studying.
    QCOMPARE(stops.count(), asked && closed ? 1 : 0);
}

void TestMainWindow::soundOfThePages_data()
{
    QTest::addColumn<std::optional<bool>>("muteSetting");
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("muted");
    // The setting has three states. Left empty, the sound follows the mode: audible with a window,
    // muted when unattended. Once set, it decides in both modes.
    QTest::newRow("window, no setting: audible") << std::optional<bool>() << false << false;
    QTest::newRow("headless, no setting: muted") << std::optional<bool>() << true << true;
    QTest::newRow("window, player/mute on") << std::optional<bool>(true) << false << true;
    QTest::newRow("headless, player/mute off") << std::optional<bool>(false) << true << false;
}

// Muting is the engine's: the page's media still play (and count), unheard.
void TestMainWindow::soundOfThePages()
{
    QFETCH(std::optional<bool>, muteSetting);
    QFETCH(bool, unattended);
    QFETCH(bool, muted);
    Harness h(QStringLiteral("about:blank"));
    h.settings.muteMedia = muteSetting;
    // Built again so that the constructor finds the mute setting in place. The answerer installed
    // by the Harness belonged to the first window and is not carried over.
    h.window = std::make_unique<MainWindow>(h.settings, h.clock, *h.store, h.data.dataDir());
    // Page 0 already exists at this point, so the switch has to reach pages that are open and not
    // just those created later.
    h.window->setUnattended(unattended);
    QCOMPARE(h.window->tabs().page(0)->isAudioMuted(), muted);
    // A player opened later (tab 1) follows too.
    h.window->tabs().replaceSecondTab();
    QCOMPARE(h.window->tabs().page(1)->isAudioMuted(), muted);
}

void TestMainWindow::usableSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("large screen") << QSize(1920, 1040) << QSize(1024, 700);
    QTest::newRow("small screen") << QSize(800, 560) << QSize(800, 560);
    // Width and height are limited separately. 1366 is cut to 1024, while a height of 600 is below
    // 700 and stays as it is.
    QTest::newRow("wide and low") << QSize(1366, 600) << QSize(1024, 600);
}

void TestMainWindow::usableSize()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(MainWindow::usableSize(available), expected);
}

void TestMainWindow::shownAtUsableSize()
{
    Harness h(QStringLiteral("about:blank"));
    h.window->showMaximisedAtUsableSize();
    // Taken from the screen the window is really on, so the test does not assume a resolution.
    const QSize expected = MainWindow::usableSize(h.window->screen()->availableGeometry().size());
    // If the contents needed more room than this, the window could not shrink to the expected
    // size, and the comparison below would fail for a reason that has nothing to do with
    // restoring.
    QVERIFY(expected.width() > h.window->minimumSizeHint().width());
    QTRY_VERIFY(h.window->isVisible());
    // What un-maximising returns to.
    h.window->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(h.window->size(), expected, 10000);
}

void TestMainWindow::keysNamedInHints_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("学员管理") << QStringLiteral("Btn_xygn") << QKeySequence(Qt::ALT | Qt::Key_X);
    QTest::newRow("一键登陆") << QStringLiteral("Btn_onelog") << QKeySequence(Qt::ALT | Qt::Key_D);
    QTest::newRow("自动换课1") << QStringLiteral("Btn_cdfk") << QKeySequence(Qt::ALT | Qt::Key_1);
    QTest::newRow("自动换课2") << QStringLiteral("BitBtn2") << QKeySequence(Qt::ALT | Qt::Key_2);
    QTest::newRow("如何使用") << QStringLiteral("Btn_useSM") << QKeySequence(Qt::Key_F1);
    QTest::newRow("转到") << QStringLiteral("Btn_ref") << QKeySequence(Qt::ALT | Qt::Key_G);
    QTest::newRow("设为软件主页") << QStringLiteral("Btn_sethome") << QKeySequence(Qt::ALT | Qt::Key_H);
    QTest::newRow("最小化到托盘") << QStringLiteral("btn_min") << QKeySequence(Qt::ALT | Qt::Key_M);
}

void TestMainWindow::keysNamedInHints()
{
    QFETCH(QString, button);
    QFETCH(QKeySequence, key);
    Harness h(QStringLiteral("about:blank"));
    // Swallows the help request of the F1 row and reports success, so neither a browser nor the
    // fallback window opens.
    h.window->setUrlOpener([](const QUrl&) { return true; });
    h.window->show();
    // Shortcuts are delivered only to the active window.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    auto* target = h.find<QPushButton>(button);
    // The key in the table is both looked for in the hint and pressed below, so a hint cannot name
    // a key that does something else. The native form is what users of the platform read.
    QVERIFY2(
        target->toolTip().contains(key.toString(QKeySequence::NativeText)), qPrintable(target->toolTip()));

    QSignalSpy clicks(target, &QPushButton::clicked);
    QTest::keySequence(h.window.get(), key);
    // Waiting for exactly one click covers a shortcut that presses the button with a short delay,
    // and fails for a key that reaches no button.
    QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, 5000);
}

void TestMainWindow::enterOnGoButton()
{
    PageServer server;
    // Loaded home first: a late start-up load would put its address back into the bar.
    const QString home = server.url(QStringLiteral("/home.html"));
    Harness h(home);
    QVERIFY(h.showAndLoadHome(home));
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    const QString next = server.url(QStringLiteral("/next.html"));
    h.find<QLineEdit>("lbledit_url")->setText(next);
    auto* go = h.find<QPushButton>("Btn_ref");
    // Outside a dialog a push button reacts to Space but not to Enter by itself, so this behaviour
    // has to be provided by the address row.
    go->setFocus();
    QSignalSpy requests(h.find<AddressRow>("pnl4"), &AddressRow::goRequested);
    QTest::keyClick(go, Qt::Key_Return);
    // One request and no more: the key must not be handled both by the button and by something
    // around it.
    QCOMPARE(requests.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.hits(QStringLiteral("/next.html")), 1, loadTimeoutMs);
}

void TestMainWindow::renderToPng()
{
    PageServer server;
    const QString home = server.url(QStringLiteral("/home.html"));
    Harness h(home);
    h.window->resize(1280, 800);
    // Shown before the helper starts to watch for the load. That works because no events are
    // processed between the two calls, so the end of the load cannot be missed.
    h.window->show();
    QVERIFY(h.showAndLoadHome(home));
    h.window->showCurrentUser(QStringLiteral("张三"));
    h.window->setStatus(QStringLiteral("软件等待网页显示，软件暂停10000毫秒！"));
    h.window->studyPanel().setCourseName(QStringLiteral("示例课程"));
    h.window->studyPanel().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window->studyPanel()));

    // Written next to the test program under a fixed name, so each run replaces the picture of the
    // one before.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/mainwindow.png");
    QVERIFY(h.window->grab().save(path));
    QVERIFY(QFileInfo(path).size() > 0);
    qInfo("main window picture: %s", qPrintable(path));
}

int main(int argc, char* argv[])
{
    // Chromium cannot be sandboxed as root, and both must be settled before Qt starts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow test;
    // The result is the number of failed tests, so the process ends with 0 only when they all
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
