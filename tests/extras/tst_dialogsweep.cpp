/*
 * Checks which dialog buttons the sweep presses and which dialogs it has to leave alone. The
 * table-driven tests stop the sweep's timer and call its tick by hand, so their results don't
 * depend on timing. The later tests leave the timer running, and the last two let it answer
 * dialogs raised by pages in a web view. All tests share the main window made in initTestCase, and
 * it is the window each sweep is built with.
 */
#include "app/Clock.h"
#include "browser/DialogSweep.h"
#include "browser/PageDialog.h"
#include "browser/PageDialogs.h"

#include "DialogTestPage.h"
#include "FixtureServer.h"
#include "GuiTestMain.h"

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
    void watch(QAbstractButton* button)
    {
        // The lambda holds a pointer to this log, so the log must outlive the last click. The
        // callers declare it before the dialog for that reason. The button is also the context
        // object, so the connection ends with it.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button] { pressed << button->text(); });
    }
};

std::unique_ptr<PageDialog> pageDialog(QWidget* owner, const QStringList& direct, const QStringList& inner,
                                       PressLog& log)
{
    auto dialog = std::make_unique<PageDialog>(owner, QStringLiteral("页面消息"));
    for (const QString& text : direct)
        log.watch(dialog->addButton(text, QDialog::Accepted));
    if (!inner.isEmpty()) {
        // Order matters: buttons added before this call are the direct ones, those added after it
        // go into the container. Calling it earlier would turn direct buttons into inner ones.
        dialog->addDirectUi();
        for (const QString& text : inner)
            log.watch(dialog->addButton(text, QDialog::Accepted));
    }
    dialog->show();
    return dialog;
}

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

private:
    std::unique_ptr<DialogSweep> stoppedSweep();

    Clock m_clock{0.01};
    std::unique_ptr<QMainWindow> m_main;
};

void TestDialogSweep::initTestCase()
{
    m_main = std::make_unique<QMainWindow>();
    m_main->resize(800, 600);
    m_main->show();
}

void TestDialogSweep::cleanupTestCase() { m_main.reset(); }

std::unique_ptr<DialogSweep> TestDialogSweep::stoppedSweep()
{
    auto sweep = std::make_unique<DialogSweep>(m_main.get(), m_clock);
    // Stopped before the event loop can run again, so no tick of its own can press a button before
    // or after the one the test calls.
    sweep->timer()->stop();
    return sweep;
}

void TestDialogSweep::rules_data()
{
    QTest::addColumn<QStringList>("direct");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QStringList>("pressed");

    const QStringList none;
    QTest::newRow("alert 确定") << QStringList{"确定"} << none << QStringList{"确定"};
    // Added as 重试 then 确定, but expected in the log as 确定 then 重试: the rule sets the order, not the
    // layout. One tick presses both, although each button is added with the accepting result.
    QTest::newRow("确定 and 重试 both, 确定 first")
        << QStringList{"重试(&R)", "确定"} << none << QStringList{"确定", "重试(&R)"};
    QTest::newRow("OK in capitals") << QStringList{"OK", "Cancel"} << none << QStringList{"OK"};
    QTest::newRow("是(&Y)") << QStringList{"是(&Y)", "否(&N)"} << none << QStringList{"是(&Y)"};
    QTest::newRow("Ok(&y) any case") << QStringList{"Ok(&y)"} << none << QStringList{"Ok(&y)"};
    QTest::newRow("only No and Cancel stays") << QStringList{"否(&N)", "取消"} << none << none;
    // 确定吗 contains 确定 and ok? contains ok, yet neither may be pressed, because these texts must
    // match as a whole.
    QTest::newRow("whole text only") << QStringList{"确定吗", "ok?"} << none << none;
    QTest::newRow("leave page") << none << QStringList{"离开此页(&L)", "留在此页(&S)"}
                                << QStringList{"离开此页(&L)"};
    // Unlike the 确定 rule, the leave rule looks for its text inside the button's text, so the extra
    // 立即 and the exclamation mark don't stop it. The stay button comes first and must still be
    // passed over.
    QTest::newRow("leave page text contained")
        << none << QStringList{"留在此页(&S)", "立即离开此页(&L)!"} << QStringList{"立即离开此页(&L)!"};
    QTest::newRow("leave page without leave button stays")
        << QStringList{"取消"} << QStringList{"留在此页(&S)"} << none;
    QTest::newRow("确定 inside the container is not direct") << none << QStringList{"确定"} << none;
}

void TestDialogSweep::rules()
{
    QFETCH(QStringList, direct);
    QFETCH(QStringList, inner);
    QFETCH(QStringList, pressed);

    auto sweep = stoppedSweep();
    PressLog log;
    auto dialog = pageDialog(m_main.get(), direct, inner, log);
    // A single tick has to do all the pressing the row expects.
    sweep->QDTimerTimer();
    QCOMPARE(log.pressed, pressed);
    // A press accepts the dialog and so hides it; a dialog with nothing to press must still be on
    // screen.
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
    QMainWindow other;
    other.show();
    PressLog log;
    std::unique_ptr<QDialog> dialog;
    if (kind == "other" || kind == "none") {
        // Both buttons would be pressed in a dialog of the main window, so the owner is the sole
        // reason to leave this one alone.
        dialog = pageDialog(kind == "other" ? &other : nullptr, {"确定"}, {"离开此页(&L)"}, log);
    } else if (kind == "message") {
        auto* box = new QMessageBox(QMessageBox::Information, "kovrel", "提示", QMessageBox::Ok, m_main.get());
        box->setObjectName("kovrelMessage");
        box->button(QMessageBox::Ok)->setText("确定");
        log.watch(box->button(QMessageBox::Ok));
        // The box also has the main window as parent. Deleting it through the pointer at the end
        // of the test takes it off that parent, so it is not deleted twice.
        dialog.reset(box);
        dialog->show();
    } else {
        dialog = std::make_unique<QDialog>(m_main.get());
        auto* button = new QPushButton("确定", dialog.get());
        // Owner and button text are those of a page dialog that would be answered, so the two
        // together must not be enough for a press.
        button->setObjectName("Button1");
        log.watch(button);
        dialog->show();
    }
    // Ticks twice, so that a press held back until a later pass would show as well.
    sweep->QDTimerTimer();
    sweep->QDTimerTimer();
    QVERIFY(log.pressed.isEmpty());
    QVERIFY(dialog->isVisible());
}

void TestDialogSweep::timerStartsWithWindow()
{
    DialogSweep sweep(m_main.get(), m_clock);
    QTimer* timer = m_main->findChild<QTimer*>("QDTimer");
    QCOMPARE(timer, sweep.timer());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), m_clock.scaled(1500));

    PressLog log;
    auto dialog = pageDialog(m_main.get(), {"确定"}, {}, log);
    // Nothing calls the tick here: the macro runs the event loop until the timer has fired and
    // pressed the button.
    QTRY_COMPARE_WITH_TIMEOUT(log.pressed, QStringList{"确定"}, 30000);
    // Still active after a press, so the timer repeats and later dialogs get answered too.
    QVERIFY(timer->isActive());
}

void TestDialogSweep::scriptDialogsAnsweredInBrowser()
{
    FixtureServer server(KOVREL_TEST_DATA "/extras");
    DialogSweep sweep(m_main.get(), m_clock);
    auto* view = new QWebEngineView(m_main.get());
    // The main window is passed as the dialogs' owner, without which the sweep would leave them
    // open. The view is the page's parent, so deleting the view deletes the page.
    view->setPage(new DialogTestPage(m_main.get(), view));
    m_main->setCentralWidget(view);
    view->load(QUrl(server.base() + "/dialogs.html"));
    // The test presses nothing itself. A dialog left open would hold up the page's script, and the
    // title would not arrive before the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("done:true:abc"), 60000);
    // The shared main window owns the view by now, so it is deleted here rather than kept into the
    // next test.
    delete view;
}

void TestDialogSweep::leavePageAnsweredInBrowser()
{
    FixtureServer server(KOVREL_TEST_DATA "/extras");
    DialogSweep sweep(m_main.get(), m_clock);
    auto* view = new QWebEngineView(m_main.get());
    auto* page = new DialogTestPage(m_main.get(), view);
    view->setPage(page);
    m_main->setCentralWidget(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->load(QUrl(server.base() + "/leave.html"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);

    // The engine asks before leaving only after a real user gesture.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() != nullptr, 30000);
    // The focus proxy is the widget that takes the input for the page; a click sent to the view
    // itself would not reach it.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
    // Gives the click time to reach the page's own process before the next load starts.
    QTest::qWait(200);
    view->load(QUrl(server.base() + "/gone.html"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("gone"), 60000);
    // The title alone would also come if the engine had not asked at all; the count proves that
    // one prompt was shown and answered.
    QCOMPARE(page->leavePrompts, 1);
    delete view;
}

KOVREL_GUI_TEST_MAIN(TestDialogSweep)
#include "tst_dialogsweep.moc"
