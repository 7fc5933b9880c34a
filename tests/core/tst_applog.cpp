/*
 * Writes lines through the shared AppLog instance and reads them back from disk to check their
 * form, their size limits and the rights on the file. init() runs before each test row and starts
 * a new log in the one temporary directory, so a row can count its lines from zero. The tests then
 * call status(), message() or note(), load the file with linesOf() and compare what stands after
 * the time stamp. A slot ending in _data feeds its rows to the test of the same name.
 */
#include "core/AppLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as no lines, which fails a caller's line count. Dropping
// empty parts matters because the text ends in a newline: without it one written line would count
// as two.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestAppLog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString logPath() const { return m_dir.filePath(QStringLiteral("kovrel.log")); }

private slots:
    void init()
    {
        // Both files go before openFile(), so that no line of the row before is left in the new
        // log.
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
        // Other tests lower the cap to 4000 or 100 bytes on this same instance, so it has to be
        // set back here.
        AppLog::instance().setMaxBytes(2 * 1024 * 1024);
        AppLog::instance().openFile(m_dir.path());
    }

    void oneTimestampedLinePerMessage()
    {
        AppLog::instance().status(QStringLiteral("状态 one"));
        AppLog::instance().message(QStringLiteral("第一行\r\n第二行\n第三行"));
        const QStringList lines = linesOf(logPath());
        // The message holds three lines of text, yet it may add only one line to the log.
        QCOMPARE(lines.size(), 2);
        static const QRegularExpression stamp(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
        for (const QString& line : lines)
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        // The stamp "hh:mm:ss.zzz " is 13 characters long, so mid(13) is the text as logged.
        QCOMPARE(lines.at(0).mid(13), QStringLiteral("状态 one"));
        QVERIFY(lines.at(1).mid(13).startsWith(QStringLiteral("message: 第一行")));
        QVERIFY(lines.at(1).contains(QStringLiteral("第三行")));
    }

    void logIsCapped()
    {
        AppLog::instance().setMaxBytes(4000);
        const QString text(100, QLatin1Char('x'));
        // A line takes 13 + 100 + 1 = 114 bytes, so 200 of them make 22800, several times the cap.
        for (int i = 0; i < 200; ++i)
            AppLog::instance().status(text);
        // The 200 bytes of slack leave room for one line of 114 bytes that runs past the cap.
        QVERIFY(QFile(logPath()).size() <= 4000 + 200);
        QVERIFY(QFile::exists(logPath() + QStringLiteral(".1")));
        QVERIFY(QFile(logPath() + QStringLiteral(".1")).size() <= 4000 + 200);
        QVERIFY(linesOf(logPath()).last().endsWith(text));
    }

    void logFileIsPrivate_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<bool>("rotate");
        QTest::newRow("new file") << false << false;
        QTest::newRow("file left 0644 by an older run") << true << false;
        QTest::newRow("new file after rotation") << false << true;
    }

    void logFileIsPrivate()
    {
        QFETCH(bool, older);
        QFETCH(bool, rotate);
        if (older) {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Qt's permission flags use one hex digit each for owner, user, group and others,
            // hence 0x0644 and not an octal mode.
            QVERIFY(f.setPermissions(QFileDevice::Permissions(0x0644)));
            f.close();
            // Opened again, so that the log meets a file that already has wide rights; setting
            // them only on creation would not pass.
            AppLog::instance().openFile(m_dir.path());
        }
        // A line here is 13 + 40 + 1 = 54 bytes, so five lines (270) go past 100 and the file
        // checked below is one made by rotation.
        if (rotate)
            AppLog::instance().setMaxBytes(100);
        for (int i = 0; i < 5; ++i)
            AppLog::instance().status(QString(40, QLatin1Char('x')));
        if (rotate)
            QVERIFY(QFile::exists(logPath() + QStringLiteral(".1")));
        // The mask 0x0077 covers the digits of group and others: neither may have any right.
        QCOMPARE(QFile::permissions(logPath()) & 0x0077, QFileDevice::Permissions());
    }

    // Outside text (page values, portal names) may hold anything; the log and
    // a terminal showing it must get one line of printable text, of bounded size.
    void outsideTextStaysOneHarmlessLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shownAs");
        QTest::newRow("terminal escape") << QStringLiteral("date \x1b]2;owned\x07\x1b[31mred")
                                         << QStringLiteral("date \\x1b]2;owned\\x07\\x1b[31mred");
        QTest::newRow("backspace and DEL") << QStringLiteral("ab\bc\x7f") << QStringLiteral("ab\\x08c\\x7f");
        QTest::newRow("C1 control") << QStringLiteral("a\u009b2Jb") << QStringLiteral("a\\x9b2Jb");
        // The length is given because fromUtf16() would otherwise stop at the NUL.
        QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << QStringLiteral("a\\x00b");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a / b / c");
        // CR and LF together count as one break, so they give one " / " and not two.
        QTest::newRow("CR alone and CRLF") << QStringLiteral("a\rb\r\nc") << QStringLiteral("a / b / c");
        QTest::newRow("Chinese and NBSP kept")
            << QStringLiteral("更新日期\u00a0x") << QStringLiteral("更新日期\u00a0x");
    }

    void outsideTextStaysOneHarmlessLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shownAs);
        AppLog::instance().note(text);
        const QStringList lines = linesOf(logPath());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).mid(13), QStringLiteral("note: ") + shownAs);
    }

    // Whatever lives in a learner's window (its tabs, a page in them, a
    // dialog) writes its lines under the window's learner; an object of no
    // marked window, or of one whose mark was taken away, writes them as
    // they always were.
    void linesOfAWindowCarryItsLearner_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("written");
        for (const QString& learner : { QString(), QStringLiteral("张三") }) {
            const QString prefix = learner.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(learner);
            const char* who = learner.isEmpty() ? "one learner" : "several learners";
            QTest::addRow("status, %s", who) << "status" << learner << prefix + QStringLiteral("登陆成功！");
            QTest::addRow("message, %s", who)
                << "message" << learner << prefix + QStringLiteral("message: 登陆成功！");
            QTest::addRow("note, %s", who)
                << "note" << learner << prefix + QStringLiteral("note: 登陆成功！");
        }
    }

    void linesOfAWindowCarryItsLearner()
    {
        QFETCH(QString, kind);
        QFETCH(QString, learner);
        QFETCH(QString, written);
        QObject window;
        QObject other;
        // The mark is set on the window alone, so a line from the page must find it two parents
        // up.
        auto* tabs = new QObject(&window);
        auto* page = new QObject(tabs);
        if (!learner.isEmpty())
            AppLog::setLearner(&window, learner);
        AppLog::setLearner(&other, QStringLiteral("李四"));
        AppLog::setLearner(&other, QString());
        // A null sender stands for the overloads that take no object.
        const auto write = [&kind](const QObject* from) {
            const QString text = QStringLiteral("登陆成功！");
            if (kind == QLatin1String("status"))
                from ? AppLog::instance().status(from, text) : AppLog::instance().status(text);
            else if (kind == QLatin1String("message"))
                from ? AppLog::instance().message(from, text) : AppLog::instance().message(text);
            else
                from ? AppLog::instance().note(from, text) : AppLog::instance().note(text);
        };
        write(page);
        write(&other);
        write(nullptr);
        // The page stays where it is; only the window's mark goes, and the next line must already
        // lack the prefix.
        AppLog::setLearner(&window, QString());
        write(page);
        const QStringList lines = linesOf(logPath());
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0).mid(13), written);
        // The line written without an object is the yardstick for the two whose mark was taken
        // away.
        const QString plain = lines.at(2).mid(13);
        QVERIFY(!plain.startsWith(QLatin1Char('[')));
        QCOMPARE(lines.at(1).mid(13), plain);
        QCOMPARE(lines.at(3).mid(13), plain);
        if (learner.isEmpty())
            QCOMPARE(lines.at(0).mid(13), plain);
    }

    void oneLineIsCapped_data()
    {
        QTest::addColumn<qsizetype>("chars");
        // The 20 characters leave room for "message: ", which is 9 long, so this row stays whole
        // even if the prefix counts.
        QTest::newRow("just under the cap") << AppLog::kMaxLineChars - 20;
        QTest::newRow("5 MB, more than the whole log's cap") << qsizetype(5 * 1024 * 1024);
    }

    void oneLineIsCapped()
    {
        QFETCH(qsizetype, chars);
        AppLog::instance().message(QString(chars, QLatin1Char('9')));
        const QStringList lines = linesOf(logPath());
        QCOMPARE(lines.size(), 1);
        // 13 is the stamp; the 64 leaves room for the prefix and the note about the characters
        // left out.
        QVERIFY(lines.at(0).size() <= 13 + AppLog::kMaxLineChars + 64);
        QVERIFY(QFile(logPath()).size() < 2 * 1024 * 1024);
        if (chars > AppLog::kMaxLineChars)
            QVERIFY2(
                lines.at(0).contains(QStringLiteral("more characters")), qPrintable(lines.at(0).right(80)));
        else
            QVERIFY(lines.at(0).endsWith(QString(chars, QLatin1Char('9'))));
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "tst_applog.moc"
