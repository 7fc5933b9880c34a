/*
 * Loads fixture pages into a real browser window and checks the lines and the file that a page
 * dump makes of them. One window, two fixture servers and one output directory are set up once and
 * shared by the tests, so a test that dumps first loads its own page. Some tests look at the lines
 * that read() returns, while others run dumpActiveTab() with a file name chooser of their own and
 * look at the directory. The expected lines for the frame tests are built with PageDumpLines
 * itself, and its wording is pinned separately with literal strings.
 */
#include "browser/PageDump.h"
#include "browser/PageDumpLines.h"
#include "core/Clock.h"

#include "support/AwaitTask.h"
#include "support/BrowserWindow.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"
#include "support/SimServer.h"

#include <QDate>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// AwaitTask needs a value to hand back.
QCoro::Task<bool> ended(QCoro::Task<> task)
{
    // A Task can only be moved. The parameter lives in this coroutine's frame, so the task stays
    // alive across the suspension.
    co_await std::move(task);
    co_return true;
}

// A file that cannot be opened reads as empty, so a dump that was never written shows up as a
// difference from an expected file with content.
QByteArray fileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPageDump : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lineBlocks();
    void pageWithoutFramesInFull();
    void cancelWritesNothing();
    void framesThreeDeep_data();
    void framesThreeDeep();
    void objectBeforeFirstFrame();
    void simulatorPlayerFrameOnSecondOrigin();

private:
    // Empty when the page does not load as well as when the read yields nothing, so callers test
    // the result before they use its lines.
    std::optional<PageDumpLines> dumpOf(const QString& page);

    // Declared before the window that is built from it, and so destroyed after it.
    Clock m_clock { 0.01 };
    QTemporaryDir m_dir;
    std::unique_ptr<FixtureServer> m_server;
    // The same files on another port: another origin.
    std::unique_ptr<FixtureServer> m_otherOrigin;
    std::unique_ptr<BrowserWindow> m_window;
};

void TestPageDump::initTestCase()
{
    // A failed check in this function makes Qt Test skip the test functions, so they can use the
    // servers and the window without testing for null.
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<FixtureServer>(KOVREL_TEST_DATA "/extras/dump");
    QVERIFY(m_server->start());
    m_otherOrigin = std::make_unique<FixtureServer>(KOVREL_TEST_DATA "/extras/dump");
    QVERIFY(m_otherOrigin->start());
    m_window = std::make_unique<BrowserWindow>(m_clock);
}

// The window goes first, while the servers its pages came from are still running.
void TestPageDump::cleanupTestCase()
{
    m_window.reset();
    m_server.reset();
    m_otherOrigin.reset();
}

std::optional<PageDumpLines> TestPageDump::dumpOf(const QString& page)
{
    if (!m_window->load(m_server->url(page).toString()))
        return std::nullopt;
    // The dump is a local object, so the read is awaited here and its task is not handed to the
    // caller.
    PageDump dump(m_window->tabs(), m_window->page(), &m_window->root);
    return AwaitTask::await(dump.read(0));
}

// Needs no page: one error block and one count block together give 14 entries, and the indexes
// below pick out single lines of them.
void TestPageDump::lineBlocks()
{
    PageDumpLines lines;
    lines.addErrorBlock(PageDumpLines::errorLine({ 12 }));
    // The path runs from the outermost frame inwards: { 1, 0 } is frame 0 inside frame 1, as the
    // text of e[11] below shows.
    lines.addCountBlock(PageDumpLines::countLine({ 1, 0 }, 10));
    const QStringList& e = lines.entries();
    QCOMPARE(e.size(), 14);
    for (const QString& fixed : { e[0], e[2], e[9], e[10] })
        QCOMPARE(fixed.size(), 68);
    QCOMPARE(e[4], QString("********   读取第12个框架网页时出错！         *********"));
    QCOMPARE(e[11], QString("????????????????网页框架：1中的框架：0中的框架数：10????????????"));
    // 16 ones, 35 spaces and 17 ones make the 68 characters checked above.
    QCOMPARE(e[10], QString("1111111111111111") + QString(35, ' ') + QString(17, '1'));
    // In the file the last line ends with CRLF too, not just the lines before it.
    QVERIFY(lines.fileBytes().endsWith(QString(68, '1').toUtf8() + "\r\n"));
}

// Compares the file byte for byte with a stored one, so line ends and encoding count as well as
// the text.
void TestPageDump::pageWithoutFramesInFull()
{
    QVERIFY(m_window->load(m_server->url("plain.html").toString()));
    PageDump dump(m_window->tabs(), m_window->page(), &m_window->root);
    QString proposed;
    const QString target = m_dir.filePath("plain");
    // The chooser records the name it is offered but answers with another path. That path has no
    // extension, and the file is looked for with ".txt" added, so the dump has to append it.
    dump.setFileNameChooser([&](const QString& name) {
        proposed = name;
        return target;
    });
    AwaitTask::await(ended(dump.dumpActiveTab()));

    QVERIFY(proposed.startsWith("分析网页"));
    // The prefix alone is four characters long, so something has to follow it.
    QVERIFY(proposed.size() > 4);
    QVERIFY(!proposed.contains('/'));
    const QByteArray actual = fileContents(target + ".txt");
    const QByteArray expected = fileContents(KOVREL_TEST_DATA "/extras/dump/plain.expected.txt");
    // Written before the comparison, which leaves the function when it fails. It goes to the
    // working directory because m_dir is removed with the test object.
    if (actual != expected) {
        QFile out(QDir::currentPath() + "/plain.actual.txt");
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
    }
    QCOMPARE(actual, expected);
}

void TestPageDump::cancelWritesNothing()
{
    QVERIFY(m_window->load(m_server->url("plain.html").toString()));
    PageDump dump(m_window->tabs(), m_window->page(), &m_window->root);
    bool asked = false;
    dump.setFileNameChooser([&](const QString&) {
        asked = true;
        // An empty name stands for a cancelled file dialog.
        return QString();
    });
    const QDir before(m_dir.path());
    // Other tests may have left files in the shared directory, so the count is compared with the
    // one before and not with zero.
    const int files = before.entryList(QDir::Files).size();
    AwaitTask::await(ended(dump.dumpActiveTab()));
    // Without this, a dump that stopped before asking for a name would pass too.
    QVERIFY(asked);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), files);
}

// Both rows must give the same lines. The second page gets the other server's port in its query,
// which puts the frames on another origin.
void TestPageDump::framesThreeDeep_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("one origin") << QStringLiteral("nested.html");
    QTest::newRow("levels one to four on another origin")
        << QStringLiteral("nested-cross.html?other=%1").arg(m_otherOrigin->serverPort());
}

void TestPageDump::framesThreeDeep()
{
    QFETCH(QString, page);
    const auto lines = dumpOf(page);
    QVERIFY(lines);
    const QStringList& e = lines->entries();
    // The tree behind these counts: the page has frames 0 and 1, frame 0 holds one frame, that one
    // holds one more, and frame 1 is a leaf. { 0, 0, 0 } is therefore the third level, which is
    // dumped but has no count of its own.
    QVERIFY(e.contains(PageDumpLines::countLine({}, 2)));
    QVERIFY(e.contains(PageDumpLines::countLine({ 0 }, 1)));
    QVERIFY(e.contains(PageDumpLines::countLine({ 0, 0 }, 1)));
    QVERIFY(e.contains(PageDumpLines::countLine({ 1 }, 0)));
    const int third = e.indexOf(PageDumpLines::textTitle({ 0, 0, 0 }));
    QVERIFY(third > 0);
    // The text of a frame begins five entries below its title line.
    QVERIFY(e.at(third + 5).contains("第三层"));
    QVERIFY(e.contains(PageDumpLines::sourceTitle({ 0, 0, 0 })));
    // The fourth level is neither counted nor visited.
    QVERIFY(e.filter("第四层").isEmpty());
    QVERIFY(e.filter("框架的第0框架的第").isEmpty());
    QVERIFY(e.filter("出错").isEmpty());
    // The leaf frame's count block with 0 ends the dump.
    QCOMPARE(e.at(e.size() - 3), PageDumpLines::countLine({ 1 }, 0));
    // The closing line of the count block, 68 ones, is also the last entry of the whole dump.
    QCOMPARE(e.size() - 1, e.lastIndexOf(QString(68, '1')));
}

// The count and the index number different things here. With a count of 1 the dump visits index 0
// alone, which is the object, and so never gets to the iframe.
void TestPageDump::objectBeforeFirstFrame()
{
    const auto lines = dumpOf("object.html");
    QVERIFY(lines);
    const QStringList& e = lines->entries();
    // The frames collection holds the iframe alone; index 0 reaches the object.
    QVERIFY(e.contains(PageDumpLines::countLine({}, 1)));
    const int title = e.indexOf(PageDumpLines::textTitle({ 0 }));
    const int error = e.indexOf(PageDumpLines::errorLine({ 0 }));
    QVERIFY(title > 0);
    // Its title block, then at once the error block: the object has no document to read.
    QCOMPARE(error, title + 9);
    QVERIFY(!e.contains(PageDumpLines::sourceTitle({ 0 })));
    // The frame itself, embedded object 1, lies beyond the count.
    QVERIFY(!e.contains(PageDumpLines::textTitle({ 1 })));
    QVERIFY(!e.join(QLatin1Char('\n')).contains("叶子"));
}

void TestPageDump::simulatorPlayerFrameOnSecondOrigin()
{
    // "second-port" makes the simulator serve the player's frame from another port, so reading
    // that frame crosses an origin.
    SimServer sim(R"({"playerFrameOrigin": "second-port", "users": [{"account": "a", "password": "p",
                      "courses": [{"name": "课一", "requiredMinutes": 5}]}]})");
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QVERIFY(m_window->load(sim.url("/portal/login.action")));
    PageBridge& page = m_window->page();
    QVERIFY(AwaitTask::await(page.setInputValue(0, "loginName", "a")));
    QVERIFY(AwaitTask::await(page.setInputValue(0, "pass", "p")));
    QVERIFY(AwaitTask::await(page.submitForm(0, "loginForm")));
    // Submitting only starts the login. The player page is asked for once the index page has been
    // reached and the window has settled.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->tabs().url(0).endsWith("/portal/index.action"), 30000);
    QVERIFY(m_window->settled());
    // The simulator gives out the course id, so it is looked up by account and course name.
    const int course = sim.course("a", "课一").value("id").toInt();
    QVERIFY(m_window->load(sim.url(QStringLiteral("/portal/player.action?course=%1").arg(course))));

    PageDump dump(m_window->tabs(), m_window->page(), &m_window->root);
    const auto lines = AwaitTask::await(dump.read(0));
    QVERIFY(lines);
    const QStringList& e = lines->entries();
    QVERIFY(e.contains(PageDumpLines::countLine({}, 1)));
    const int text = e.indexOf(PageDumpLines::textTitle({ 0 }));
    QVERIFY(text > 0);
    QVERIFY(e.at(text + 5).contains("教师简介"));
    const int html = e.indexOf(PageDumpLines::sourceTitle({ 0 }));
    QVERIFY(html > text);
    QVERIFY(e.at(html + 5).contains("images/play.png"));
    QVERIFY(e.contains(PageDumpLines::countLine({ 0 }, 0)));
    QVERIFY(e.filter("出错").isEmpty());
    // The frame the dump read came from the second origin.
    const QJsonObject hits = sim.state().value("hits").toObject();
    // One hit on the second origin and none on the first. The hits are read after the dump, so the
    // dump did not request the frame again.
    QCOMPARE(hits.value("frame-origin:/portal/player/frame.action").toInt(), 1);
    QCOMPARE(hits.value("/portal/player/frame.action").toInt(), 0);
}

KOVREL_GUI_TEST_MAIN(TestPageDump)
#include "tst_pagedump.moc"
