/*
 * Puts dialogs in front of a DialogSweep and records which buttons it clicks. The table tests
 * build dialogs by hand and call sweep() themselves with the timer stopped, while the browser
 * tests load pages and leave the answering to the running timer. PressLog tells what was clicked,
 * and ShownDialogs tells which kinds of page dialog appeared, even those closed at once. The tests
 * share one browser window, whose root is the owner the sweep looks after, and a clock that
 * shortens the program's delays.
 */
#include "browser/DialogSweep.h"
#include "browser/PageBridge.h"
#include "browser/PageDialog.h"
#include "browser/PageDialogs.h"
#include "browser/TabHost.h"
#include "core/Clock.h"

#include "support/AwaitTask.h"
#include "support/BrowserWindow.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"
#include "support/SimServer.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

namespace {

// Records the texts of the buttons that get clicked, in order.
struct PressLog {
    QStringList pressed;
    // The button is the context of the connection, so the link ends with the button. The log
    // itself is held by plain pointer and must outlive the clicks; the tests declare it before the
    // dialog.
    void watch(QAbstractButton* button)
    {
        QObject::connect(
            button, &QAbstractButton::clicked, button, [this, button] { pressed << button->text(); });
    }
};

// The order matters: buttons added before addDirectUi() sit directly on the dialog, later ones go
// into the container. With no inner texts there is no container, which makes it an ordinary script
// dialog and not a leave-page one.
std::unique_ptr<PageDialog> pageDialog(
    QWidget* owner, const QStringList& direct, const QStringList& inner, PressLog& log)
{
    auto dialog = std::make_unique<PageDialog>(owner, QStringLiteral("页面消息"));
    for (const QString& text : direct)
        log.watch(dialog->addButton(text, QDialog::Accepted));
    if (!inner.isEmpty()) {
        dialog->addDirectUi();
        for (const QString& text : inner)
            log.watch(dialog->addButton(text, QDialog::Accepted));
    }
    dialog->show();
    return dialog;
}

// Sees every page dialog that is shown, however quickly the sweep answers it.
class ShownDialogs : public QObject {
public:
    // A filter on the application sees the events of all its widgets, so dialogs created deep
    // inside the browser are caught without knowing them.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    QStringList kinds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<PageDialog*>(watched)) {
            // The container alone tells the two kinds apart, and it is looked for at the moment of
            // showing, so it must have been added by then.
            const bool leave = watched->findChild<QWidget*>(PageDialog::DirectUiClass) != nullptr;
            kinds << (leave ? "leave" : "script");
        }
        // Only watches; returning true would swallow the event.
        return false;
    }
};

} // namespace

class TestDialogSweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();
    void untouched_data();
    void untouched();
    void timerStartsWithWindow();
    void scriptDialogsAnsweredInBrowser();
    void leavePageAnsweredInBrowser();
    void dialogsInTheMiddleOfALogin();

private:
    // Gives a sweep that acts only when sweep() is called.
    std::unique_ptr<DialogSweep> stoppedSweep();

    Clock m_clock { 0.01 };
    FixtureServer m_server { KOVREL_TEST_DATA "/extras" };
    std::unique_ptr<BrowserWindow> m_window;
    // Points into m_window and is not owned; valid from initTestCase() until the window is reset.
    QMainWindow* m_main = nullptr;
};

void TestDialogSweep::initTestCase()
{
    QVERIFY(m_server.start());
    m_window = std::make_unique<BrowserWindow>(m_clock);
    m_main = &m_window->root;
}

void TestDialogSweep::cleanupTestCase()
{
    m_window.reset();
}

std::unique_ptr<DialogSweep> TestDialogSweep::stoppedSweep()
{
    auto sweep = std::make_unique<DialogSweep>(m_main, m_clock);
    // No event loop runs between construction and this line, so the timer cannot have fired yet.
    sweep->timer()->stop();
    return sweep;
}

void TestDialogSweep::rules_data()
{
    QTest::addColumn<QStringList>("direct");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QStringList>("pressed");

    const QStringList none;
    QTest::newRow("alert 确定") << QStringList { "确定" } << none << QStringList { "确定" };
    // The dialog has 重试 first, yet 确定 is expected first: the order comes from the sweep's own
    // rules and not from the layout. It also shows that the sweep goes on to the second button
    // after the first has closed the dialog.
    QTest::newRow("确定 and 重试 both, 确定 first")
        << QStringList { "重试(&R)", "确定" } << none << QStringList { "确定", "重试(&R)" };
    QTest::newRow("OK in capitals") << QStringList { "OK", "Cancel" } << none << QStringList { "OK" };
    QTest::newRow("是(&Y)") << QStringList { "是(&Y)", "否(&N)" } << none << QStringList { "是(&Y)" };
    QTest::newRow("Ok(&y) any case") << QStringList { "Ok(&y)" } << none << QStringList { "Ok(&y)" };
    QTest::newRow("only No and Cancel stays") << QStringList { "否(&N)", "取消" } << none << none;
    // Both texts contain an accepted word but are not equal to one, so neither is pressed.
    QTest::newRow("whole text only") << QStringList { "确定吗", "ok?" } << none << none;
    QTest::newRow("leave page") << none << QStringList { "离开此页(&L)", "留在此页(&S)" }
                                << QStringList { "离开此页(&L)" };
    // Inside the container a part of the text is enough, unlike for direct buttons.
    QTest::newRow("leave page text contained")
        << none << QStringList { "留在此页(&S)", "立即离开此页(&L)!" } << QStringList { "立即离开此页(&L)!" };
    QTest::newRow("leave page without leave button stays")
        << QStringList { "取消" } << QStringList { "留在此页(&S)" } << none;
    QTest::newRow("确定 inside the container is not direct") << none << QStringList { "确定" } << none;
}

void TestDialogSweep::rules()
{
    QFETCH(QStringList, direct);
    QFETCH(QStringList, inner);
    QFETCH(QStringList, pressed);

    auto sweep = stoppedSweep();
    PressLog log;
    auto dialog = pageDialog(m_main, direct, inner, log);
    sweep->sweep();
    QCOMPARE(log.pressed, pressed);
    // The buttons accept the dialog, so a press hides it; where nothing is to be pressed it must
    // still be open.
    QCOMPARE(dialog->isVisible(), pressed.isEmpty());
}

void TestDialogSweep::untouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("owned by another window") << "other";
    QTest::newRow("owned by no window") << "none";
    QTest::newRow("the program's own message box") << "message";
    QTest::newRow("the program's own dialog with a 确定 button") << "own";
}

void TestDialogSweep::untouched()
{
    QFETCH(QString, kind);
    auto sweep = stoppedSweep();
    // Declared before dialog, which may become its child. Locals are destroyed in reverse order,
    // so the dialog goes first; the other way round it would be deleted twice.
    QMainWindow other;
    other.show();
    PressLog log;
    std::unique_ptr<QDialog> dialog;
    // Both a direct button and a leave button would be pressed under the right owner, so the owner
    // is the only reason for leaving them alone.
    if (kind == "other" || kind == "none") {
        dialog = pageDialog(kind == "other" ? &other : nullptr, { "确定" }, { "离开此页(&L)" }, log);
    } else if (kind == "message") {
        auto* box = new QMessageBox(QMessageBox::Information, "kovrel", "提示", QMessageBox::Ok, m_main);
        box->setObjectName("kovrelMessage");
        // Given a text that the sweep presses in page dialogs, so the box is spared for what it is
        // and not for its wording.
        box->button(QMessageBox::Ok)->setText("确定");
        log.watch(box->button(QMessageBox::Ok));
        dialog.reset(box);
        dialog->show();
    } else {
        dialog = std::make_unique<QDialog>(m_main);
        auto* button = new QPushButton("确定", dialog.get());
        button->setObjectName("Button1");
        log.watch(button);
        dialog->show();
    }
    sweep->sweep();
    // A second pass shows that the first did not leave anything behind that makes the next one
    // press.
    sweep->sweep();
    QVERIFY(log.pressed.isEmpty());
    QVERIFY(dialog->isVisible());
}

void TestDialogSweep::timerStartsWithWindow()
{
    DialogSweep sweep(m_main, m_clock);
    // Finding it by name must give this sweep's own timer, so sweeps from earlier tests may not
    // have left theirs on the window.
    QTimer* timer = m_main->findChild<QTimer*>("QDTimer");
    QCOMPARE(timer, sweep.timer());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), m_clock.scaled(1500));

    PressLog log;
    auto dialog = pageDialog(m_main, { "确定" }, {}, log);
    // Nothing calls sweep() here; the press has to come from the timer.
    QTRY_COMPARE_WITH_TIMEOUT(log.pressed, QStringList { "确定" }, 30000);
    // Still active after it has fired, so it repeats and does not stop after one dialog.
    QVERIFY(timer->isActive());
}

void TestDialogSweep::scriptDialogsAnsweredInBrowser()
{
    // Must exist before the page is opened, since a script dialog holds the page until somebody
    // answers it.
    DialogSweep sweep(m_main, m_clock);
    ShownDialogs shown;
    m_window->tabs().navigate(0, m_server.url("dialogs.html"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tabs().view(0)->title(), QString("done:true:abc"), 60000);
    QCOMPARE(shown.kinds, QStringList({ "script", "script", "script" }));
}

void TestDialogSweep::leavePageAnsweredInBrowser()
{
    DialogSweep sweep(m_main, m_clock);
    QVERIFY(m_window->load(m_server.url("leave.html").toString()));

    // The engine asks before leaving only after a real user gesture on the page.
    QWebEngineView* view = m_window->tabs().view(0);
    // Input goes to the widget behind the view's focus proxy, which is not there from the start.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() != nullptr, 30000);
    // A click sent before the page's widget takes input is lost, so click
    // until the page says it saw one.
    bool clicked = false;
    // Up to 20 clicks with 3 seconds each, so about a minute in all before the test gives up.
    for (int tries = 0; tries < 20 && !clicked; ++tries) {
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        clicked = QTest::qWaitFor([view] { return view->title() == "clicked"; }, 3000);
    }
    QVERIFY2(clicked, "the page never saw the click");
    // Created after the page has loaded, so it records just what the navigation below brings up.
    ShownDialogs shown;
    m_window->tabs().navigate(0, m_server.url("gone.html"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tabs().view(0)->title(), QString("gone"), 60000);
    QCOMPARE(shown.kinds, QStringList { "leave" });
}

void TestDialogSweep::dialogsInTheMiddleOfALogin()
{
    // Each fault is set to happen once: an alert on the login page and a confirm on the page after
    // it. That makes the two dialogs expected at the end.
    SimServer sim(R"({"users": [{"account": "zhang", "password": "secret", "displayName": "张三"}],
                      "faults": {"dialogs": [
                        {"path": "/portal/login.action", "kind": "alert", "text": "请先登录", "times": 1},
                        {"path": "/portal/index.action", "kind": "confirm", "text": "继续吗？", "times": 1}]}})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    DialogSweep sweep(m_main, m_clock);
    ShownDialogs shown;

    // The login page holds its load until the sweep answers its alert; every
    // page call below would time out on a page still held by a dialog.
    QVERIFY(m_window->load(sim.url("/portal/login.action")));
    PageBridge& page = m_window->page();
    QVERIFY(AwaitTask::await(page.setInputValue(0, "loginName", "zhang")));
    QVERIFY(AwaitTask::await(page.setInputValue(0, "pass", "secret")));
    QVERIFY(AwaitTask::await(page.submitForm(0, "loginForm")));
    // The address changes before the page is done, as its confirm still holds it. Hence the wait
    // for the page to settle, and then for its text.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->tabs().url(0).endsWith("/portal/index.action"), 60000);
    QVERIFY(m_window->settled());
    // A failed read becomes an empty text, which counts as not there yet and is tried again until
    // the limit.
    QTRY_VERIFY_WITH_TIMEOUT(
        AwaitTask::await(page.pageText(0)).value_or(QString()).contains("欢迎您:张三"), 60000);

    // One login in the simulator's count: the dialogs in between did not lead to the form being
    // sent twice.
    QCOMPARE(sim.user("zhang").value("loginsOk").toInt(), 1);
    QCOMPARE(shown.kinds, QStringList({ "script", "script" }));
}

KOVREL_GUI_TEST_MAIN(TestDialogSweep)
#include "tst_dialogsweep.moc"
