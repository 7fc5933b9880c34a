// `kovrel report` over a history the test writes: the exact text and CSV of
// two runs (one ended, one cut short), the filters, and every refusal.
#include "core/TextHelpers.h"
#include "history/HistoryStore.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using TestFiles::bytesOf;

namespace {

// The defaults describe a run that gave no result: -1 cannot equal the 0 or 2 that the tests
// expect.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Milliseconds since the epoch for a day in December 2026, read as UTC so the fixture is the same
// on every machine. utc(1, 8, 0) is 2026-12-01 08:00.
qint64 utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

// The comma and the quotes are there to make each format work for it: CSV has to quote the field
// and double the quotes, HTML has to escape them, and plain text prints them as they are.
const QString kSecond = QStringLiteral("课程二,\"上\"");

// Run 1: mode 1, a stall, a course left the list, ran out. Run 2: mode 2, no end.
void writeFixture(const QString& path)
{
    // Writes through the same store class as the program uses, so the expected texts below rest on
    // real records. The store is closed when the function returns, before any report reads the
    // file.
    HistoryStore store(path, HistoryStore::Access::Record);
    const qint64 t1 = utc(1, 8, 0);
    HistoryRun first;
    first.learner = QStringLiteral("学员");
    first.mode = 1;
    first.choices = QStringLiteral("{\"netSpeed\":1,\"quickSwitch\":false}");
    first.courseList = QStringLiteral("http://127.0.0.1:9/portal/courses.action");
    first.startedWall = t1;
    const qint64 r1 = store.beginRun(first);
    // Takes the portal time in milliseconds since the start of the run and derives the wall time
    // from it, so the two cannot drift apart in the fixture. The percentage is parsed from the
    // same text that is stored.
    auto sample
        = [&](qint64 run, qint64 start, qint64 at, const QString& course, const QString& text, bool current) {
              store.addSamples(run, { { start + at, at, course, text, progressPercent(text), current } });
          };
    auto event = [&](qint64 run, qint64 start, qint64 at, const char* kind, const QString& detail) {
        store.addEvent(run, { start + at, at, QString::fromLatin1(kind), detail });
    };
    // The login lies one minute before the start, which gives a negative portal time: -0:01:00 in
    // the text and -60 in the CSV.
    event(r1, t1, -60000, "login", QStringLiteral("学员"));
    sample(r1, t1, 0, QStringLiteral("课程一"), QStringLiteral("0%"), true);
    sample(r1, t1, 300000, QStringLiteral("课程一"), QStringLiteral("50%"), true);
    event(r1, t1, 600000, "stall_reopen", QStringLiteral("课程一"));
    // The reading is still 50%, as it was five minutes earlier. This is the one flat stretch of
    // the run, so progress rose in 20 of 25 minutes, the 80% expected below.
    sample(r1, t1, 600000, QStringLiteral("课程一"), QStringLiteral("50%"), true);
    // The first course is gone from here on, last seen at 50%. The report has to count it as
    // finished at 100% with 15 minutes of study.
    sample(r1, t1, 900000, kSecond, QStringLiteral("20%"), true);
    event(r1, t1, 900000, "course_switch", QStringLiteral("课程一 → ") + kSecond);
    sample(r1, t1, 1200000, kSecond, QStringLiteral("60%"), true);
    // The end comes 300 seconds after the last reading. That stretch belongs to the second course,
    // which therefore gets 600 seconds and, as the run ran out, ends at 100% although its last
    // reading was 60%.
    store.endRun(r1, t1 + 1500000, 1500000, QStringLiteral("ran_out"));

    const qint64 t2 = utc(2, 9, 30);
    HistoryRun second;
    second.learner = QStringLiteral("李四");
    second.mode = 2;
    second.choices
        = QStringLiteral("{\"courses\":[1,3],\"netSpeed\":0,\"quickSwitch\":true,\"specialClass\":2}");
    second.courseList = QStringLiteral("http://127.0.0.1:9/portal/class.action?id=2");
    second.startedWall = t2;
    const qint64 r2 = store.beginRun(second);
    // Three readings make two stretches of five minutes, one from 10% to 30% and one flat at 30%,
    // hence the 50% in the expected text.
    for (const auto& [at, progress] : { std::pair { 0, "10%" }, { 300000, "30%" }, { 600000, "30%" } }) {
        // Each step stores two courses. The second is at 100% and not the current one, so it
        // appears in the report as finished with no time of its own.
        store.addSamples(r2,
            { { t2 + at, at, QStringLiteral("班课一"), QString::fromLatin1(progress),
                  progressPercent(QString::fromLatin1(progress)), true },
                { t2 + at, at, QStringLiteral("班课三"), QStringLiteral("100%"), 100, false } });
        // Both events fall between the second and the third reading, at 400 and 500 seconds, which
        // the text shows as 0:06:40 and 0:08:20. No end is written for this run, so the report has
        // to take its length from the last reading.
        if (at == 300000) {
            event(r2, t2, 400000, "relogin_failed", QStringLiteral("the login form came back"));
            event(r2, t2, 500000, "fault", QStringLiteral("http://127.0.0.1:9/portal/class.action?id=2"));
        }
    }
}

// Columns are aligned by width on screen, where a Chinese character takes two places. 课程二,"上" is
// 11 wide and 课程一 is 6, so the latter is followed by seven spaces instead of two. Any change to
// the fixture has to be worked through here and in the CSV below.
const QString kRun1Text = QStringLiteral("run 1: 学员, mode 1 (unfinished courses)\n"
                                         "  choices: net speed 1\n"
                                         "  started: 2026-12-01 08:00:00\n"
                                         "  ended: 2026-12-01 08:25:00 (ran out of courses)\n"
                                         "  portal time: 0:25:00, progress rose in 80% of it\n"
                                         "  events:\n"
                                         "    -0:01:00  login          学员\n"
                                         "    0:10:00   stall_reopen   课程一\n"
                                         "    0:15:00   course_switch  课程一 → 课程二,\"上\"\n"
                                         "  courses:\n"
                                         "    course       start  end   finished  time\n"
                                         "    课程一       0%     100%  yes       0:15:00\n"
                                         "    课程二,\"上\"  20%    100%  yes       0:10:00\n");

// An unended run prints a dash for its end and keeps its portal time of ten minutes, the time of
// the last reading.
const QString kRun2Text
    = QStringLiteral("run 2: 李四, mode 2 (special class)\n"
                     "  choices: special class 2, courses 1,3, net speed 0, quick switch\n"
                     "  started: 2026-12-02 09:30:00\n"
                     "  ended: - (not ended)\n"
                     "  portal time: 0:10:00, progress rose in 50% of it\n"
                     "  events:\n"
                     "    0:06:40  relogin_failed  the login form came back\n"
                     "    0:08:20  fault           http://127.0.0.1:9/portal/class.action?id=2\n"
                     "  courses:\n"
                     "    course  start  end   finished  time\n"
                     "    班课一  10%    30%   no        0:10:00\n"
                     "    班课三  100%   100%  yes       0:00:00\n");

// Two tables with a blank line between them, each line ending in CR LF. The first has one line per
// course and repeats the run's columns on each; the second has one line per event. Run 2 leaves
// both the end and its reason empty, and times are plain seconds, so 0:15:00 becomes 900.
const QString kCsvAll = QStringLiteral(
    "run,learner,mode,started,ended,how_ended,portal_seconds,rising_percent,course,start_progress,end_"
    "progress,"
    "finished,studied_seconds\r\n"
    "1,学员,1,2026-12-01 08:00:00,2026-12-01 08:25:00,ran_out,1500,80,课程一,0%,100%,yes,900\r\n"
    "1,学员,1,2026-12-01 08:00:00,2026-12-01 "
    "08:25:00,ran_out,1500,80,\"课程二,\"\"上\"\"\",20%,100%,yes,600\r\n"
    "2,李四,2,2026-12-02 09:30:00,,,600,50,班课一,10%,30%,no,600\r\n"
    "2,李四,2,2026-12-02 09:30:00,,,600,50,班课三,100%,100%,yes,0\r\n"
    "\r\n"
    "run,portal_seconds,time,kind,detail\r\n"
    "1,-60,2026-12-01 07:59:00,login,学员\r\n"
    "1,600,2026-12-01 08:10:00,stall_reopen,课程一\r\n"
    "1,900,2026-12-01 08:15:00,course_switch,\"课程一 → 课程二,\"\"上\"\"\"\r\n"
    "2,400,2026-12-02 09:36:40,relogin_failed,the login form came back\r\n"
    "2,500,2026-12-02 09:38:20,fault,http://127.0.0.1:9/portal/class.action?id=2\r\n");

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Ends in a slash, the form used both for --data-dir and for HistoryStore::pathIn(), so the
    // test and the program look at the same file.
    QString dataDir(const QString& name) const { return m_dir.filePath(name) + QLatin1Char('/'); }

    // Keeps standard output and standard error apart, because a refusal must leave the first empty
    // and put its reason in the second.
    Result report(const QString& data, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fixture is in UTC and the expected texts hold clock times. Without a fixed zone in
        // the child's environment they would depend on the machine.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KOVREL_BIN),
            QStringList { QStringLiteral("report"), QStringLiteral("--data-dir"), data } + args);
        // A run that takes over a minute is killed and waited for, so no child outlives the test.
        // The empty result carries -1 and fails the caller's check of the exit code.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return {};
        }
        // After a crash exitCode() is not meaningful, so -1 stands in for it.
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(dataDir(QStringLiteral("fixture"))));
        // The fixture is written once and shared, which is sound only while no report changes it;
        // printsTheChosenRuns() and refusals() compare the file's bytes to make sure.
        writeFixture(HistoryStore::pathIn(dataDir(QStringLiteral("fixture"))));
    }

    void printsTheChosenRuns_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default: the last run as text") << QStringList {} << kRun2Text;
        // The two texts are the single-run texts with one empty line between them, oldest run
        // first.
        QTest::newRow("all runs") << QStringList { QStringLiteral("--run"), QStringLiteral("all") }
                                  << kRun1Text + QLatin1Char('\n') + kRun2Text;
        // Run 1 is this learner's last run although run 2 is newer, so the learner has to be
        // filtered before the last run is picked.
        QTest::newRow("one learner's last run") << QStringList { QStringLiteral("--learner"),
            QStringLiteral("学员"), QStringLiteral("--format"), QStringLiteral("text") }
                                                << kRun1Text;
        QTest::newRow("csv of all runs") << QStringList { QStringLiteral("--run"), QStringLiteral("all"),
            QStringLiteral("--format"), QStringLiteral("csv") }
                                         << kCsvAll;
    }

    void printsTheChosenRuns()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const QString path = HistoryStore::pathIn(dataDir(QStringLiteral("fixture")));
        // The bytes of the history file are compared before and after, since a report must read
        // without writing.
        const QByteArray before = bytesOf(path);
        const Result r = report(dataDir(QStringLiteral("fixture")), args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, expected);
        QCOMPARE(bytesOf(path), before);
    }

    void portalTextIsInert_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("printed");
        // A leading = gets an apostrophe in front, so a spreadsheet takes the cell as text. The
        // name also holds quotes, so the whole field is quoted, with the apostrophe inside the
        // quotes.
        QTest::newRow("csv: a formula") << "=HYPERLINK(\"http://x\")"
                                        << "csv"
                                        << ",\"'=HYPERLINK(\"\"http://x\"\")\",";
        QTest::newRow("csv: a plus") << "+1+cmd"
                                     << "csv"
                                     << ",'+1+cmd,";
        QTest::newRow("csv: a minus") << "-1+cmd"
                                      << "csv"
                                      << ",'-1+cmd,";
        QTest::newRow("csv: an at") << "@SUM(A1)"
                                    << "csv"
                                    << ",'@SUM(A1),";
        QTest::newRow("csv: a tab first") << "\t=1"
                                          << "csv"
                                          << ",'\t=1,";
        // Unlike the tab above, a carriage return would break the line of the table, so this field
        // needs the quotes as well as the apostrophe.
        QTest::newRow("csv: a carriage return first") << "\r=1"
                                                      << "csv"
                                                      << ",\"'\r=1\",";
        // The counterpart of the minus row: a cell that is a number as a whole keeps its sign and
        // gets no apostrophe. Guarding every leading minus would turn numbers into text.
        QTest::newRow("csv: a negative number stays a number") << "-60"
                                                               << "csv"
                                                               << ",-60,";
        // An equals sign counts only at the start of a cell; elsewhere the name stays as it is.
        QTest::newRow("csv: an equals sign inside") << "a=b"
                                                    << "csv"
                                                    << ",a=b,";
        // Control characters come out as visible text, a backslash, an x and two hex digits, so
        // 0x1b becomes \x1b and 0x07 becomes \x07. The Chinese characters around them are
        // untouched.
        QTest::newRow("text: terminal escapes") << "红\x1b[31m课\a"
                                                << "text"
                                                << "红\\x1b[31m课\\x07";
        // Drawn in the chart the page embeds: cut there, whole in the tables, in bounded time.
        QTest::newRow("html: a name of 200,000 characters")
            << QString(200000, QLatin1Char('x')) << "html"
            << "<td>" + QString(200000, QLatin1Char('x')) + "</td>";
    }

    // Course names are the portal's text: a spreadsheet opening the CSV runs
    // no formula of theirs, and a terminal showing the report takes no
    // escape sequence from them.
    void portalTextIsInert()
    {
        QFETCH(QString, course);
        QFETCH(QString, format);
        QFETCH(QString, printed);
        // Each row gets a folder of its own, so the default of the last run finds that row's name.
        // The tag is hashed because it holds spaces and colons that do not suit a folder name.
        const QString data = dataDir(
            QStringLiteral("inert-%1")
                .arg(QTest::currentDataTag() ? qHash(QString::fromUtf8(QTest::currentDataTag())) : 0));
        QVERIFY(QDir().mkpath(data));
        {
            // The block closes the store before the program opens the same file.
            HistoryStore store(HistoryStore::pathIn(data), HistoryStore::Access::Record);
            HistoryRun run;
            run.learner = QStringLiteral("学员");
            run.mode = 1;
            run.choices = QStringLiteral("{}");
            run.startedWall = utc(3, 8, 0);
            const qint64 id = store.beginRun(run);
            store.addSamples(id, { { run.startedWall, 0, course, QStringLiteral("10%"), 10, true } });
            // The same name is stored as the detail of an event too, so it reaches both tables of
            // the report. The checks for raw control characters below thus cover both places.
            store.addEvent(id, { run.startedWall, 0, QStringLiteral("stall_reopen"), course });
        }
        const Result r = report(data, { QStringLiteral("--format"), format });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(printed), qPrintable(r.out));
        // These two hold for every row and format, not just the one with the escapes: neither ESC
        // nor BEL may reach the output.
        QVERIFY(!r.out.contains(QChar(0x1b)));
        QVERIFY(!r.out.contains(QChar(0x07)));
    }

    void htmlIsOneEscapedDocument()
    {
        const Result r = report(dataDir(QStringLiteral("fixture")),
            { QStringLiteral("--run"), QStringLiteral("all"), QStringLiteral("--format"),
                QStringLiteral("html") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(r.out.contains(
            QStringLiteral("<td>课程二,&quot;上&quot;</td><td>20%</td><td>100%</td><td>yes</td>")));
        // The unescaped form of the name must not occur anywhere in the page, the event list
        // included, where the same name stands in the course switch.
        QVERIFY(!r.out.contains(QStringLiteral("\"上\"")));
        // One heading for each of the two runs.
        QCOMPARE(r.out.count(QStringLiteral("<h2>")), 2);
        QVERIFY(r.out.contains(QStringLiteral("progress rose in 80% of it")));
        // Each run's chart, embedded as a PNG image.
        const QString marker = QStringLiteral("<img alt=\"学习进度\" src=\"data:image/png;base64,");
        QCOMPARE(r.out.count(marker), 2);
        // Takes the text from the end of the marker to the closing quote of the src attribute,
        // which is the Base64 data of the first chart. Base64 has no quote of its own, so the next
        // one ends it.
        const qsizetype from = r.out.indexOf(marker) + marker.size();
        const QByteArray png = QByteArray::fromBase64(
            r.out.mid(from, r.out.indexOf(QLatin1Char('"'), from) - from).toLatin1());
        const QImage chart = QImage::fromData(png, "PNG");
        // An image that failed to decode would have the size 0 by 0, so the size also proves that
        // the data is a whole PNG.
        QCOMPARE(chart.size(), QSize(800, 400));
    }

    // The first column names a folder under the test's directory. "fixture" has the two runs,
    // "empty" has no history file, and "foreign" gets a database of another shape.
    void refusals_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown format")
            << "fixture" << QStringList { QStringLiteral("--format"), QStringLiteral("xml") }
            << "--format takes text, csv or html";
        QTest::newRow("unknown run") << "fixture"
                                     << QStringList { QStringLiteral("--run"), QStringLiteral("first") }
                                     << "--run takes last or all";
        QTest::newRow("a word after report")
            << "fixture" << QStringList { QStringLiteral("now") } << "report takes no words after it";
        QTest::newRow("learner without runs")
            << "fixture" << QStringList { QStringLiteral("--learner"), QStringLiteral("王五") }
            << "holds no run of learner 王五";
        QTest::newRow("no history yet") << "empty" << QStringList {} << "no study history yet";
        QTest::newRow("another program's file")
            << "foreign" << QStringList {} << "not kovrel's study history";
    }

    void refusals()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(dataDir(data)));
        const QString path = HistoryStore::pathIn(dataDir(data));
        // A valid SQLite file, but with a table that the history does not have in this form, so
        // the refusal has to come from looking at the contents and not from a file that fails to
        // open.
        if (data == QLatin1String("foreign") && !QFile::exists(path)) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE runs (x)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const QByteArray before = bytesOf(path);
        const Result r = report(dataDir(data), args);
        // Every refusal ends with 2, prints its reason on standard error and leaves standard
        // output empty, so a script that redirects the report gets no half-made file.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Nothing written, nothing set aside, no file made.
        QCOMPARE(bytesOf(path), before);
        // The "empty" folder must still have no history afterwards: asking for a report may not
        // create one.
        QCOMPARE(QFile::exists(path), data != QLatin1String("empty"));
        QVERIFY(QDir(dataDir(data)).entryList({ QStringLiteral("*.bad-*") }).isEmpty());
    }
};

// Decoding the chart with QImage needs no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
