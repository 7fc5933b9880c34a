#include "browser/PageBridge.h"
#include "browser/PageDialog.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/Clock.h"
#include "support/AwaitTask.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using AwaitTask::await;

namespace {

struct HeldCall {
    bool done = false;
    bool failed = false;
    bool value = false;
    qint64 elapsedMs = 0;
    QString error;
};

QCoro::Task<> callWhileHeld(PageBridge* page, HeldCall* out)
{
    QElapsedTimer timer;
    timer.start();
    try {
        co_await page->tableCount(0);
    } catch (const PageError& e) {
        out->failed = true;
        out->error = QString::fromUtf8(e.what());
    }
    out->elapsedMs = timer.elapsed();
    out->done = true;
}

QCoro::Task<> clickWhileHeld(PageBridge* page, FramePath frame, int link, HeldCall* out)
{
    QElapsedTimer timer;
    timer.start();
    try {
        out->value = co_await page->clickLink(0, frame, link);
    } catch (const PageError& e) {
        out->failed = true;
        out->error = QString::fromUtf8(e.what());
    }
    out->elapsedMs = timer.elapsed();
    out->done = true;
}

// The page's alert, shown as the program's page-dialog window.
QDialog* visibleMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<PageDialog*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestPageBridge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableCellText_data();
    void tableCellText();
    void tableRowCount_data();
    void tableRowCount();
    void nestedTableTextInOuterCell();
    void frames_data();
    void frames();
    void deepFrameContent_data();
    void deepFrameContent();
    void crossOriginFrameLinks();
    void lookAlikeMessagesGetNothing();
    void newFrameDocumentIsAskedAnew_data();
    void newFrameDocumentIsAskedAnew();
    void slowCrossOriginFrameAnswers();
    void largeLateAnswersArriveIntact();
    void forgedLateAnswersGetNothing();
    void lateAnswerWhenever_data();
    void lateAnswerWhenever();
    void frameHeldByDialogIsNone();
    void links();
    void valuesArriveIntact_data();
    void valuesArriveIntact();
    void elementByNameRules();
    void submitWithShadowingField();
    void missingTab();
    void callWhileAlertHoldsPage();
    void fetchPageDecodesAsDeclared_data();
    void fetchPageDecodesAsDeclared();
    void pressLikeAUser_data();
    void pressLikeAUser();
    void playerQuestions_data();
    void playerQuestions();
    void answerCountsAsThePageGoes_data();
    void answerCountsAsThePageGoes();

private:
    void load(const QString& path);
    // Runs as the page's own script would; its value.
    QVariant runAsPage(const QString& script);
    // A page whose frame 0 (or 4 in frames.html) comes from the other origin.
    QString withOtherOrigin(const QString& page) const;

    FixtureServer m_server { QStringLiteral(KOVREL_TEST_DATA "/browser") };
    // The same files on another port: another origin.
    FixtureServer m_otherOrigin { QStringLiteral(KOVREL_TEST_DATA "/browser") };
    Clock m_clock { 0.01 };
    std::unique_ptr<TabHost> m_tabs;
    std::unique_ptr<PageBridge> m_page;
};

void TestPageBridge::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_otherOrigin.start());
}

QString TestPageBridge::withOtherOrigin(const QString& page) const
{
    return QStringLiteral("%1?other=%2").arg(page).arg(m_otherOrigin.serverPort());
}

void TestPageBridge::init()
{
    m_tabs = std::make_unique<TabHost>(m_clock);
    m_tabs->resize(1000, 600);
    m_tabs->show();
    m_page = std::make_unique<PageBridge>(*m_tabs, m_clock);
}

void TestPageBridge::cleanup()
{
    m_page.reset();
    m_tabs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPageBridge::load(const QString& path)
{
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    m_tabs->navigate(0, m_server.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QVERIFY(finished.last().at(1).toBool());
}

void TestPageBridge::tableCellText_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    const QString nbsp(QChar(0xA0));
    QTest::newRow("header cell") << 0 << 0 << 0 << true << "课件名称";
    QTest::newRow("blanks around text") << 0 << 1 << 0 << true << "Course A";
    QTest::newRow("only blanks and line breaks") << 0 << 1 << 1 << true << "";
    QTest::newRow("non-breaking spaces kept") << 0 << 2 << 0 << true << nbsp + "B" + nbsp;
    QTest::newRow("foot section row") << 0 << 4 << 0 << true << "foot";
    QTest::newRow("nested table by own index") << 1 << 1 << 0 << true << "inner-2";
    QTest::newRow("row after an empty row") << 2 << 1 << 0 << true << "after an empty row";
    QTest::newRow("row without cells") << 2 << 0 << 0 << false << "";
    QTest::newRow("row beyond") << 0 << 5 << 0 << false << "";
    QTest::newRow("column beyond") << 0 << 0 << 2 << false << "";
    QTest::newRow("table index equal to count") << 4 << 0 << 0 << false << "";
    QTest::newRow("negative index") << -1 << 0 << 0 << false << "";
}

void TestPageBridge::tableCellText()
{
    QFETCH(int, table);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, present);
    QFETCH(QString, text);
    load(QStringLiteral("tables.html"));
    const std::optional<QString> cell = await(m_page->tableCellText(0, table, row, column));
    QCOMPARE(cell.has_value(), present);
    if (present)
        QCOMPARE(*cell, text);
}

void TestPageBridge::tableRowCount_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("rows");
    QTest::newRow("head, body and foot rows, nested rows not counted") << 0 << 5;
    QTest::newRow("nested table") << 1 << 3;
    QTest::newRow("first row without cells") << 2 << 0;
    QTest::newRow("empty row ends the count") << 3 << 1;
    QTest::newRow("table index equal to count") << 4 << 0;
}

void TestPageBridge::tableRowCount()
{
    QFETCH(int, table);
    QFETCH(int, rows);
    load(QStringLiteral("tables.html"));
    QCOMPARE(await(m_page->tableRowCount(0, table)), rows);
    QCOMPARE(await(m_page->tableCount(0)), 4);
}

void TestPageBridge::nestedTableTextInOuterCell()
{
    load(QStringLiteral("tables.html"));
    const std::optional<QString> cell = await(m_page->tableCellText(0, 0, 3, 0));
    QVERIFY(cell);
    QVERIFY2(cell->startsWith(QLatin1String("outer")) && cell->contains(QLatin1String("inner-1"))
            && cell->endsWith(QLatin1String("inner-3")),
        qPrintable(*cell));
}

void TestPageBridge::frames_data()
{
    QTest::addColumn<FramePath>("path");
    QTest::addColumn<QString>("title"); // null: none
    QTest::newRow("the tab's own document") << FramePath {} << "frames";
    QTest::newRow("iframe") << FramePath { 0 } << "frame one";
    QTest::newRow("index on an object") << FramePath { 1 } << QString();
    QTest::newRow("index on an embed") << FramePath { 2 } << QString();
    QTest::newRow("one deep") << FramePath { 3 } << "frame a";
    QTest::newRow("two deep") << FramePath { 3, 0 } << "frame b";
    QTest::newRow("three deep") << FramePath { 3, 0, 0 } << "frame c";
    QTest::newRow("cross-origin frame") << FramePath { 4 } << "cross frame";
    QTest::newRow("same origin inside a cross-origin frame") << FramePath { 4, 0 } << "frame c";
    QTest::newRow("top's origin inside a cross-origin frame") << FramePath { 4, 1 } << "frame b";
    QTest::newRow("three deep across two origins") << FramePath { 4, 1, 0 } << "frame c";
    QTest::newRow("index equal to count in a cross-origin frame") << FramePath { 4, 2 } << QString();
    QTest::newRow("frame without frames in a cross-origin frame") << FramePath { 4, 0, 0 } << QString();
    QTest::newRow("sandboxed frame (an opaque origin)") << FramePath { 5 } << "frame one";
    QTest::newRow("frame from a data address (an opaque origin)") << FramePath { 6 } << "data frame";
    QTest::newRow("index equal to count") << FramePath { 7 } << QString();
    QTest::newRow("frame without frames") << FramePath { 0, 0 } << QString();
    QTest::newRow("negative index") << FramePath { -1 } << QString();
}

void TestPageBridge::frames()
{
    QFETCH(FramePath, path);
    QFETCH(QString, title);
    load(withOtherOrigin(QStringLiteral("frames.html")));
    QCOMPARE(await(m_page->embeddedCount(0)), std::optional<int>(7));
    const std::optional<QString> got = await(m_page->title(0, path));
    QCOMPARE(got.has_value(), !title.isNull());
    if (got)
        QCOMPARE(*got, title);
    QCOMPARE(await(m_page->hasFrame(0, path)), !title.isNull());
}

void TestPageBridge::deepFrameContent_data()
{
    QTest::addColumn<FramePath>("deep");
    QTest::newRow("same origin all the way") << FramePath { 3, 0, 0 };
    QTest::newRow("through a cross-origin frame") << FramePath { 4, 1, 0 };
}

void TestPageBridge::deepFrameContent()
{
    QFETCH(FramePath, deep);
    load(withOtherOrigin(QStringLiteral("frames.html")));
    const auto text = await(m_page->pageText(0, deep));
    QVERIFY(text && text->contains(QLatin1String("deep cell")));
    QCOMPARE(
        await(m_page->tableCellText(0, 0, 0, 0, deep)), std::optional<QString>(QStringLiteral("deep cell")));
    QVERIFY(!await(m_page->tableCellText(0, 0, 1, 0, deep)));
    const auto links = await(m_page->links(0, deep));
    QVERIFY(links);
    QCOMPARE(links->size(), 1);
    QCOMPARE(links->at(0).text, QStringLiteral("deep link"));
    const auto source = await(m_page->pageSource(0, deep));
    QVERIFY(source && source->contains(QLatin1String("<table>")));
    QVERIFY(!await(m_page->pageText(0, FramePath { 1 })));
}

void TestPageBridge::crossOriginFrameLinks()
{
    load(withOtherOrigin(QStringLiteral("frames.html")));
    const FramePath cross { 4 };
    const auto links = await(m_page->links(0, cross));
    QVERIFY(links);
    QCOMPARE(links->size(), 2);
    QCOMPARE(links->at(0).text, QStringLiteral("cross link"));
    QCOMPARE(await(m_page->embeddedCount(0, cross)), std::optional<int>(2));
    QVERIFY(!await(m_page->clickLink(0, cross, 2)));
    QVERIFY(await(m_page->clickLink(0, cross, 0)));
    const auto text = await(m_page->pageText(0, cross));
    QVERIFY(text);
    QVERIFY2(text->contains(QLatin1String("clicks 1 heard 0")), qPrintable(*text));
    const auto html = await(m_page->bodyHtml(0, cross));
    QVERIFY(html && html->contains(QLatin1String("<span id=\"clicks\">1</span>")));
}

void TestPageBridge::lookAlikeMessagesGetNothing()
{
    load(withOtherOrigin(QStringLiteral("lookalike.html")));
    const FramePath cross { 0 };
    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(QStringLiteral("cross frame")));
    // Run as the page's own script would.
    QVariant posted;
    m_tabs->page(0)->runJavaScript(
        QStringLiteral("lookAlikes()"), QWebEngineScript::MainWorld, [&](const QVariant& v) { posted = v; });
    QTRY_VERIFY_WITH_TIMEOUT(posted.isValid(), 30000);
    const int shapes = posted.toInt();
    QVERIFY(shapes > 0);
    // The frame takes messages in order: once a real call has passed through
    // it, every look-alike before it has been handled.
    QVERIFY(await(m_page->clickLink(0, cross, 0)));
    const auto frameText = await(m_page->pageText(0, cross));
    QVERIFY(frameText);
    // One click, the real one; the page's two listeners saw each look-alike and none of the agent's requests.
    QVERIFY2(
        frameText->contains(QStringLiteral("clicks 1 heard %1").arg(2 * shapes)), qPrintable(*frameText));
    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(QStringLiteral("cross frame")));
    const auto topText = await(m_page->pageText(0));
    QVERIFY(topText);
    QVERIFY2(topText->contains(QStringLiteral("replies 0 heard %1").arg(shapes)), qPrintable(*topText));
}

QVariant TestPageBridge::runAsPage(const QString& script)
{
    QVariant value;
    bool done = false;
    m_tabs->page(0)->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return value;
}

void TestPageBridge::newFrameDocumentIsAskedAnew_data()
{
    // How the page changes the cross-origin frame (4), and the new document's title.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title");
    QTest::newRow("reloaded") << "next.src = frame.src;"
                              << "cross frame";
    QTest::newRow("navigated to another page") << "next.src = OTHER + '/frame1.html';"
                                               << "frame one";
    QTest::newRow("frame element replaced") << "next = frame.cloneNode(); frame.replaceWith(next);"
                                            << "cross frame";
}

// The agent keeps one port per frame: a document that replaced the one it was
// handed to must still answer the very first call after it loaded.
void TestPageBridge::newFrameDocumentIsAskedAnew()
{
    QFETCH(QString, change);
    QFETCH(QString, title);
    load(withOtherOrigin(QStringLiteral("frames.html")));
    const FramePath cross { 4 };
    QVERIFY(await(m_page->clickLink(0, cross, 0)));
    const auto before = await(m_page->pageText(0, cross));
    QVERIFY(before && before->contains(QLatin1String("clicks 1")));

    const QString script = QStringLiteral(
        "(function () {"
        "  var OTHER = 'http://127.0.0.1:%1';"
        "  var frame = document.querySelectorAll('frame, iframe, object, embed')[4], next = frame;"
        "  window.frameLoaded = false;"
        "  %2"
        "  next.addEventListener('load', function () { window.frameLoaded = true; });"
        "  return true;"
        "})()")
                               .arg(m_otherOrigin.serverPort())
                               .arg(change);
    QVERIFY(runAsPage(script).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(runAsPage(QStringLiteral("window.frameLoaded")).toBool(), 30000);

    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(title));
    if (title == QLatin1String("cross frame")) {
        const auto after = await(m_page->pageText(0, cross));
        QVERIFY(after);
        QVERIFY2(after->contains(QLatin1String("clicks 0")), qPrintable(*after));
    }
}

// A frame busy with the call itself answers long after the call returned
// "later"; the answer still reaches the caller, and the kept port serves the
// next calls.
void TestPageBridge::slowCrossOriginFrameAnswers()
{
    load(withOtherOrigin(QStringLiteral("slowframe.html")));
    const FramePath cross { 0 };
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(await(m_page->clickLink(0, cross, 0)));
        const auto text = await(m_page->pageText(0, cross));
        QVERIFY(text);
        QVERIFY2(text->contains(QStringLiteral("clicks %1").arg(i)), qPrintable(*text));
    }
}

// A late answer leaves the page another way than the call's own: a large
// one, with every character class, must arrive as the same read through a
// frame of the page's own origin does, and keep doing so call after call.
void TestPageBridge::largeLateAnswersArriveIntact()
{
    load(withOtherOrigin(QStringLiteral("bigframes.html")));
    const FramePath same { 0 };
    const FramePath cross { 1 };
    const auto expectedHtml = await(m_page->bodyHtml(0, same));
    const auto expectedText = await(m_page->pageText(0, same));
    QVERIFY(expectedHtml);
    QVERIFY2(expectedHtml->size() > 300000, qPrintable(QString::number(expectedHtml->size())));
    QVERIFY(expectedText && expectedText->contains(QChar(0x2028)));
    for (int round = 0; round < 3; ++round) {
        // Compared without printing: the texts are hundreds of kilobytes.
        QVERIFY(await(m_page->bodyHtml(0, cross)) == expectedHtml);
        QVERIFY(await(m_page->pageText(0, cross)) == expectedText);
    }
    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(QStringLiteral("big text")));
}

// The page's own scripts write to the same console as the agent's late
// answers, but without the key nothing they write answers a call.
void TestPageBridge::forgedLateAnswersGetNothing()
{
    load(withOtherOrigin(QStringLiteral("slowframe.html")));
    QVERIFY(runAsPage(QStringLiteral("forgeAnswers()")).toBool());
    const FramePath cross { 0 };
    for (int i = 1; i <= 2; ++i) {
        // The slow frame answers long after the call returned: the forged
        // lines have the whole wait to get in first.
        QCOMPARE(await(m_page->clickLink(0, cross, 0)), true);
        const auto text = await(m_page->pageText(0, cross));
        QVERIFY(text);
        QVERIFY2(text->contains(QStringLiteral("clicks %1").arg(i)), qPrintable(*text));
    }
}

void TestPageBridge::lateAnswerWhenever_data()
{
    QTest::addColumn<QString>("send");
    QTest::addColumn<QVariant>("expected");
    // Before the reply that names it: the page keeps it until the call asks.
    QTest::newRow("before the reply")
        << QStringLiteral("__kovrelLate(id, {v: 'early'});") << QVariant(QStringLiteral("early"));
    QTest::newRow("a message task after the reply") << QStringLiteral(
        "var c = new MessageChannel();"
        "c.port2.onmessage = function () { c.port1.close(); c.port2.close(); __kovrelLate(id, {v: 'late'}); "
        "};"
        "c.port1.postMessage(0);") << QVariant(QStringLiteral("late"));
    QTest::newRow("under another id") << QStringLiteral("__kovrelLate(id + 1, {v: 'other'});") << QVariant();
    QTest::newRow("never") << QString() << QVariant();
}

// A call answered "later" gets the answer under the id its reply names,
// whenever it comes within the call's time; otherwise none, in that time.
void TestPageBridge::lateAnswerWhenever()
{
    QFETCH(QString, send);
    QFETCH(QVariant, expected);
    load(QStringLiteral("form.html"));
    const QString script = QStringLiteral("(function (id) { %1 return {p: 1, id: id}; })(%2)");
    QElapsedTimer elapsed;
    elapsed.start();
    // Twice where an answer comes: the kept answers hold nothing for the next call.
    const int calls = expected.isValid() ? 2 : 1;
    for (int i = 1; i <= calls; ++i) {
        const std::optional<QVariant> value
            = await(m_page->run(0, script.arg(send).arg(1000000000000LL * i)));
        QCOMPARE(value.has_value(), expected.isValid());
        if (value)
            QCOMPARE(*value, expected);
    }
    QVERIFY2(
        elapsed.elapsed() <= 3 * m_page->callTimeoutMs(), qPrintable(QString::number(elapsed.elapsed())));
}

void TestPageBridge::frameHeldByDialogIsNone()
{
    load(withOtherOrigin(QStringLiteral("frames.html")));
    const FramePath cross { 4 };
    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(QStringLiteral("cross frame")));
    HeldCall held;
    QCoro::Task<> call = clickWhileHeld(m_page.get(), cross, 1, &held);
    QTimer answer;
    answer.setInterval(50);
    // Runs inside the alert's own event loop.
    connect(&answer, &QTimer::timeout, this, [&] {
        QDialog* box = visibleMessageBox();
        if (box && held.done) {
            answer.stop();
            box->accept();
        }
    });
    answer.start();
    QTRY_VERIFY_WITH_TIMEOUT(held.done && !answer.isActive(), 120000);
    QVERIFY2(!held.failed, qPrintable(held.error));
    QVERIFY(!held.value);
    QVERIFY2(held.elapsedMs <= m_page->callTimeoutMs() * 3, qPrintable(QString::number(held.elapsedMs)));
    QTRY_VERIFY_WITH_TIMEOUT(visibleMessageBox() == nullptr, 30000);
    QCOMPARE(await(m_page->title(0, cross)), std::optional<QString>(QStringLiteral("cross frame")));
}

void TestPageBridge::links()
{
    load(QStringLiteral("form.html"));
    const auto links = await(m_page->links(0));
    QVERIFY(links);
    QCOMPARE(links->size(), 2);
    QCOMPARE(links->at(0).text, QStringLiteral("go on"));
    QVERIFY(links->at(1).html.contains(QLatin1String("<b>link</b>")));
    QVERIFY(!await(m_page->clickLink(0, {}, 2)));

    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    QVERIFY(await(m_page->clickLink(0, {}, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QVERIFY(m_tabs->url(0).endsWith(QLatin1String("/target.html")));
    // Each call resolves the document anew.
    QCOMPARE(await(m_page->title(0)), std::optional<QString>(QStringLiteral("target one")));
}

void TestPageBridge::valuesArriveIntact_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes and backslash") << "loginName"
                                          << "a\"b'c\\d`${x}";
    QTest::newRow("script end tag") << "loginName"
                                    << "</script><script>alert(1)</script>";
    QTest::newRow("line breaks") << "note"
                                 << "line1\nline2\n";
    QTest::newRow("line separators") << "note" << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c";
    QTest::newRow("password field by id") << "pass"
                                          << "密码 p@ss\"'\\";
    QTest::newRow("name needing escapes") << "a\"]b"
                                          << "odd";
}

void TestPageBridge::valuesArriveIntact()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    load(QStringLiteral("form.html"));
    QVERIFY(await(m_page->setInputValue(0, field, value)));
    // Compared without printing: one row is a password field.
    QVERIFY(await(m_page->inputValue(0, field)) == std::optional<QString>(value));
}

void TestPageBridge::elementByNameRules()
{
    load(QStringLiteral("form.html"));
    // The first element in document order whose id or name matches.
    QCOMPARE(
        await(m_page->inputValue(0, QStringLiteral("dup"))), std::optional<QString>(QStringLiteral("first")));
    QVERIFY(!await(m_page->setInputValue(0, QStringLiteral("plain"), QStringLiteral("x"))));
    QVERIFY(!await(m_page->setInputValue(0, QStringLiteral("missing"), QStringLiteral("x"))));
    QVERIFY(!await(m_page->inputValue(0, QStringLiteral("plain"))));
    QVERIFY(!await(m_page->submitForm(0, QStringLiteral("plain"))));
    QVERIFY(!await(m_page->clickElement(0, QStringLiteral("missing"))));
    QVERIFY(!await(m_page->submitForm(0, QStringLiteral("dup"))));
}

void TestPageBridge::submitWithShadowingField()
{
    load(QStringLiteral("form.html"));
    QVERIFY(await(m_page->setInputValue(0, QStringLiteral("loginName"), QStringLiteral("learner"))));
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    QVERIFY(await(m_page->submitForm(0, QStringLiteral("loginForm"))));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QVERIFY2(
        m_tabs->url(0).contains(QLatin1String("/target.html?loginName=learner")), qPrintable(m_tabs->url(0)));
}

void TestPageBridge::missingTab()
{
    QVERIFY_THROWS_EXCEPTION(PageError, await(m_page->tableCount(1)));
    QVERIFY_THROWS_EXCEPTION(PageError, await(m_page->tableCellText(1, 0, 0, 0)));
    QVERIFY(!await(m_page->hasFrame(1, FramePath { 0 })));
}

void TestPageBridge::callWhileAlertHoldsPage()
{
    load(QStringLiteral("tables.html"));
    HeldCall held;
    QCoro::Task<> call;
    bool started = false;
    QTimer poll;
    poll.setInterval(50);
    // Runs inside the alert's own event loop: the page answers nothing meanwhile.
    connect(&poll, &QTimer::timeout, this, [&] {
        QDialog* box = visibleMessageBox();
        if (!box)
            return;
        if (!started) {
            started = true;
            call = callWhileHeld(m_page.get(), &held);
        } else if (held.done) {
            poll.stop();
            box->accept();
        }
    });
    poll.start();
    m_tabs->page(0)->runJavaScript(QStringLiteral("setTimeout(function () { alert('held'); }, 0);"));

    QTRY_VERIFY_WITH_TIMEOUT(held.done && !poll.isActive(), 120000);
    QVERIFY(held.failed);
    // Coarse timers may fire up to 5% early.
    QVERIFY2(held.elapsedMs >= m_page->callTimeoutMs() * 9 / 10, qPrintable(held.error));
    QTRY_VERIFY_WITH_TIMEOUT(visibleMessageBox() == nullptr, 30000);
    QCOMPARE(await(m_page->tableCount(0)), 4);
}

void TestPageBridge::fetchPageDecodesAsDeclared_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cell");
    QTest::newRow("gbk named by <meta charset> only") << "fetch-gbk-meta.htm" << 200 << "安全生产 第一讲";
    QTest::newRow("gb2312 named by http-equiv only") << "fetch-gb2312-equiv.htm" << 200 << "安全生产 第一讲";
    QTest::newRow("nothing declared: utf-8") << "fetch-undeclared.htm" << 200 << "安全生产 第一讲";
    QTest::newRow("header's charset wins over <meta>")
        << "fetch-header-wins.html" << 200 << "安全生产 第一讲";
    QTest::newRow("missing page") << "no-such-page.html" << 404 << QString();
}

// A course list fetched aside reads as the tab would show it, whatever
// encoding the page declares and wherever it declares it.
void TestPageBridge::fetchPageDecodesAsDeclared()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, cell);
    load(QStringLiteral("tables.html"));
    const std::optional<FetchedPage> page = await(m_page->fetchPage(0, m_server.url(path).toString(), 30000));
    QVERIFY(page.has_value());
    QCOMPARE(page->status, status);
    if (cell.isEmpty()) {
        QVERIFY(page->tables.isEmpty());
        return;
    }
    QCOMPARE(page->tables.size(), 1);
    QCOMPARE(page->tables.at(0).size(), 2);
    QCOMPARE(page->tables.at(0).at(0).at(0), QStringLiteral("课件名称"));
    QCOMPARE(page->tables.at(0).at(1).at(0), cell);
    QVERIFY2(!page->text.contains(QLatin1String("script text")), qPrintable(page->text));
}

void TestPageBridge::pressLikeAUser_data()
{
    QTest::addColumn<FramePath>("frame");
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("outcome"); // PressOutcome
    QTest::addColumn<QString>("counts"); // the document's "trusted N untrusted M" afterwards
    const int pressed = int(PressOutcome::Pressed), scripted = int(PressOutcome::Scripted);
    QTest::newRow("a link below the fold is scrolled to and pressed")
        << FramePath {} << 0 << pressed << "trusted 1 untrusted 0";
    QTest::newRow("a link under another element: click() instead")
        << FramePath {} << 1 << scripted << "trusted 0 untrusted 1";
    QTest::newRow("a link without a box: click() instead")
        << FramePath {} << 2 << scripted << "trusted 0 untrusted 1";
    QTest::newRow("a link deep in a frame of another origin")
        << FramePath { 0 } << 0 << pressed << "trusted 1 untrusted 0";
    QTest::newRow("no such link") << FramePath {} << 9 << int(PressOutcome::Missing)
                                  << "trusted 0 untrusted 0";
}

// A click as a user's: the page's handler sees a trusted event, through a
// frame of another origin with a border and padding of its own, wherever the
// link is scrolled to; where there is no place to press, click() as before.
void TestPageBridge::pressLikeAUser()
{
    QFETCH(FramePath, frame);
    QFETCH(int, link);
    QFETCH(int, outcome);
    QFETCH(QString, counts);
    load(withOtherOrigin(QStringLiteral("press.html")));
    QTRY_VERIFY_WITH_TIMEOUT(await(m_page->hasFrame(0, { 0 })), 30000);
    QCOMPARE(int(await(m_page->pressLink(0, frame, link))), outcome);
    const auto text = [&] { return await(m_page->pageText(0, frame)).value_or(QString()); };
    QTRY_VERIFY2(text().contains(counts), qPrintable(text()));
}

void TestPageBridge::playerQuestions_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("question"); // the button's text, empty: none to answer
    QTest::addColumn<int>("paused");
    QTest::newRow("an open <dialog>") << "dialog"
                                      << "继续学习" << 0;
    QTest::newRow("role=dialog, a link") << "role"
                                         << "我还在" << 0;
    QTest::newRow("a fixed box, an input button") << "fixed"
                                                  << "继续观看" << 0;
    QTest::newRow("blanks around the text") << "blanks"
                                            << "继续学习" << 0;
    QTest::newRow("a text not on the list") << "unlisted"
                                            << "" << 0;
    QTest::newRow("a link that leaves the page") << "leaves"
                                                 << "" << 0;
    QTest::newRow("a hidden box") << "hidden"
                                  << "" << 0;
    QTest::newRow("a button in the page's flow") << "inflow"
                                                 << "" << 0;
    QTest::newRow("a box under another") << "covered"
                                         << "" << 0;
    QTest::newRow("a paused medium, one without a source") << "paused"
                                                           << "" << 1;
}

// The player's own question is found only as a person would see one, and
// pressed as a person would; nothing else on the page is touched.
void TestPageBridge::playerQuestions()
{
    QFETCH(QString, which);
    QFETCH(QString, question);
    QFETCH(int, paused);
    load(QStringLiteral("presence.html?case=") + which);
    const QStringList texts { QStringLiteral("继续学习"), QStringLiteral("我还在"),
        QStringLiteral("继续观看") };
    const std::optional<PresenceLook> look = await(m_page->presence(0, {}, texts));
    QVERIFY(look);
    QCOMPARE(look->question, question);
    QCOMPARE(look->pausedMedia, paused);
    QCOMPARE(look->frames, 0);
    if (question.isEmpty()) {
        QCOMPARE(await(m_page->pressMarked(0, {})), PressOutcome::Missing);
    } else {
        QCOMPARE(await(m_page->pressMarked(0, {})), PressOutcome::Pressed);
        QTRY_VERIFY(
            await(m_page->pageText(0)).value_or(QString()).contains(QStringLiteral("trusted 1 untrusted 0")));
    }
    QVERIFY(await(m_page->pageText(0))
                .value_or(QString())
                .contains(question.isEmpty() ? QStringLiteral("trusted 0 untrusted 0")
                                             : QStringLiteral("trusted 1")));
    QCOMPARE(await(m_page->resumeMedia(0, {})), paused);
    QVERIFY(m_tabs->url(0).contains(QLatin1String("presence.html")));
}

void TestPageBridge::answerCountsAsThePageGoes_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("the tab closes") << "close";
    QTest::newRow("the page reloads") << "reload";
    QTest::newRow("the page leaves") << "leave";
}

// A player's page that goes away the moment its question is answered (the
// run ends and closes it, the portal reloads it): the answer was given, and
// the caller was told so once, as the click left.
void TestPageBridge::answerCountsAsThePageGoes()
{
    QFETCH(QString, then);
    load(QStringLiteral("presence.html"));
    WebPage* player = m_tabs->replaceSecondTab();
    QSignalSpy finished(m_tabs.get(), &TabHost::loadFinished);
    player->load(m_server.url(QStringLiteral("presence.html?case=dialog")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    const std::optional<PresenceLook> look = await(m_page->presence(1, {}, { QStringLiteral("继续学习") }));
    QVERIFY(look);
    QCOMPARE(look->question, QStringLiteral("继续学习"));
    int told = 0;
    const PressOutcome pressed = await(m_page->pressMarked(1, {}, [&] {
        ++told;
        if (then == QLatin1String("close"))
            m_tabs->closeSecondTab();
        else if (then == QLatin1String("reload"))
            m_tabs->reload(1);
        else
            m_tabs->navigate(1, m_server.url(QStringLiteral("presence.html?case=paused")));
    }));
    QCOMPARE(pressed, PressOutcome::Pressed);
    QCOMPARE(told, 1);
}

KOVREL_GUI_TEST_MAIN(TestPageBridge)
#include "tst_pagebridge.moc"
