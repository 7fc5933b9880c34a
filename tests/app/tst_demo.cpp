#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// `kovrel --demo` runs a whole study on its own simulator, in a data folder
// of its own, and ends cleanly with --exit-when-done.
class DemoRunTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRunInItsOwnFolder();
};

void DemoRunTest::wholeRunInItsOwnFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess kovrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    kovrel.setProcessEnvironment(env);
    kovrel.setProcessChannelMode(QProcess::MergedChannels);
    kovrel.start(QStringLiteral(KOVREL_BIN), {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                              QStringLiteral("--time-scale"), QStringLiteral("0.05"),
                                              QStringLiteral("--exit-when-done")});
    QVERIFY(kovrel.waitForStarted());
    const bool finished = kovrel.waitForFinished(600000);
    const QString output = QString::fromUtf8(kovrel.readAll());
    if (!finished)
        kovrel.kill();
    QVERIFY2(finished, qPrintable(output.right(3000)));
    QCOMPARE(kovrel.exitStatus(), QProcess::NormalExit);
    QVERIFY2(kovrel.exitCode() == 0, qPrintable(output.right(3000)));

    QVERIFY(output.contains(QStringLiteral("登陆成功！")));
    QVERIFY(output.contains(QStringLiteral("系统已进入自动换课1学习所有“未完成课程”的模式。")));
    QVERIFY(output.contains(QStringLiteral("已经是最后一门课程了")));

    const QString data = home.filePath(QStringLiteral("data/pelmar/kovrel_201501/"));
    QVERIFY(QFile::exists(data + QStringLiteral("demo/dbase.fgb")));
    QVERIFY(!QFile::exists(data + QStringLiteral("dbase.fgb")));
}

QTEST_GUILESS_MAIN(DemoRunTest)
#include "tst_demo.moc"
