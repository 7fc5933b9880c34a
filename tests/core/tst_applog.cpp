#include "core/AppLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
        AppLog::instance().setMaxBytes(2 * 1024 * 1024);
        AppLog::instance().openFile(m_dir.path());
    }

    void oneTimestampedLinePerMessage()
    {
        AppLog::instance().status(QStringLiteral("状态 one"));
        AppLog::instance().message(QStringLiteral("第一行\r\n第二行\n第三行"));
        const QStringList lines = linesOf(logPath());
        QCOMPARE(lines.size(), 2);
        static const QRegularExpression stamp(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
        for (const QString& line : lines)
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        QCOMPARE(lines.at(0).mid(13), QStringLiteral("状态 one"));
        QVERIFY(lines.at(1).mid(13).startsWith(QStringLiteral("message: 第一行")));
        QVERIFY(lines.at(1).contains(QStringLiteral("第三行")));
    }

    void logIsCapped()
    {
        AppLog::instance().setMaxBytes(4000);
        const QString text(100, QLatin1Char('x'));
        for (int i = 0; i < 200; ++i)
            AppLog::instance().status(text);
        QVERIFY(QFile(logPath()).size() <= 4000 + 200);
        QVERIFY(QFile::exists(logPath() + QStringLiteral(".1")));
        QVERIFY(QFile(logPath() + QStringLiteral(".1")).size() <= 4000 + 200);
        QVERIFY(linesOf(logPath()).last().endsWith(text));
    }

    void logFileIsPrivate()
    {
        AppLog::instance().status(QStringLiteral("x"));
        QCOMPARE(QFile::permissions(logPath()) & 0x0077, QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "tst_applog.moc"
