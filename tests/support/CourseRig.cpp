#include "support/CourseRig.h"

#include "app/LearnerWindow.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "courses/CourseAutomation.h"
#include "courses/PlayerMonitor.h"
#include "courses/StudyCycle.h"
#include "portal/LoginFlow.h"
#include "support/TestFiles.h"
#include "ui/MainWindow.h"
#include "ui/StudyPanel.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

Settings portalAt(const QString& host)
{
    Settings settings;
    settings.portalHost = host;
    return settings;
}

} // namespace

// The home page of the start-up load is the portal under test, as a new data folder would have it.
CourseRig::CourseRig(QString portalHost, double timeScale)
    : settings(portalAt(portalHost))
    , clock(timeScale)
    , data(settings.portalIndexUrl(), settings.storePassword)
{
    // For a failed run: its kovrel.log shows every status text in order.
    AppLog::instance().openFile(dataDir());
    learner = std::make_unique<LearnerWindow>(settings, clock, data.store(), dataDir());
    QSignalSpy loads(&window().tabs(), &TabHost::loadFinished);
    window().setMessageAnswerer([](const QString&) { return std::nullopt; });
    DialogAnswers scripted;
    scripted.scripted = true;
    courses().setAnswers(scripted);
    window().resize(1200, 800);
    window().show();
    // The start-up page load must be under way before a test sends tab 0 elsewhere.
    const QString home = QUrl(settings.portalIndexUrl()).toString();
    if (!QTest::qWaitFor([&] { return window().tabs().url(0) == home; }, 10000))
        qWarning("the start-up page load did not reach %s", qPrintable(home));
    // ...and over, with the start page in its place where it failed: a test's
    // own load of tab 0 must neither be cut short by it nor be covered by the
    // start page afterwards (seen on a busy machine, on a test's first load).
    const auto tab0Loads = [&] {
        QList<bool> ends;
        for (const QList<QVariant>& load : std::as_const(loads))
            if (load.at(0).toInt() == 0)
                ends << load.at(1).toBool();
        return ends;
    };
    if (!QTest::qWaitFor([&] { return !tab0Loads().isEmpty(); }, 30000))
        qWarning("the start-up page load did not end");
    else if (!tab0Loads().first() && data.store().names().value.isEmpty()
        && !QTest::qWaitFor([&] { return tab0Loads().size() >= 2; }, 30000))
        qWarning("the start page did not come after the failed start-up load");
}

CourseRig::~CourseRig()
{
    // Ticks in flight finish before the objects they use go.
    courses().cycle().switchOff();
    courses().monitor().setRunning(false);
    if (!QTest::qWaitFor(
            [&] { return !courses().cycle().tickRunning() && !courses().monitor().checkRunning(); }, 60000))
        qWarning("a study tick was still running at the end of the test");
    learner.reset();
}

Workspace CourseRig::workspace() const
{
    return learner->workspace();
}

MainWindow& CourseRig::window() const
{
    return learner->window();
}

LoginFlow& CourseRig::loginFlow() const
{
    return learner->login();
}

CourseAutomation& CourseRig::courses() const
{
    return learner->courses();
}

bool CourseRig::addLearner(
    const QString& loginUrl, const QString& account, const QString& password, int minutes)
{
    Learner learner;
    learner.name = QStringLiteral("学员");
    learner.url = loginUrl;
    learner.account = account;
    learner.password = password;
    learner.minutes = minutes;
    return data.store().add(learner) == StoreStatus::Ok;
}

bool CourseRig::login()
{
    return QCoro::waitFor(loginFlow().login(QStringLiteral("学员"))) == LoginOutcome::LoggedIn;
}

bool CourseRig::open(const QString& url, const QString& marker)
{
    window().tabs().setCurrentIndex(0);
    // Awaited: the page before it (the portal's, after the login) may carry the marker too.
    const PageLoad load = QCoro::waitFor(window().tabs().load(0, QUrl(url)));
    if (load != PageLoad::Loaded)
        return false;
    return QTest::qWaitFor(
        [&] {
            const auto text = QCoro::waitFor(window().page().pageText(0));
            return text && text->contains(marker);
        },
        30000);
}

bool CourseRig::start(int mode)
{
    return QCoro::waitFor(
        courses().start(mode == 2 ? StudyMode::SpecialClass : StudyMode::UnfinishedCourses));
}

QStringList CourseRig::logLines(const QString& prefix) const
{
    QStringList lines;
    for (const QByteArray& raw : TestFiles::bytesOf(dataDir() + QStringLiteral("kovrel.log")).split('\n')) {
        // "HH:MM:SS.mmm text"
        if (raw.isEmpty())
            continue;
        const QString text = QString::fromUtf8(raw).mid(13);
        if (prefix.isEmpty()
                ? !text.startsWith(QLatin1String("message: ")) && !text.startsWith(QLatin1String("note: "))
                : text.startsWith(prefix))
            lines << text.mid(prefix.size());
    }
    return lines;
}

QStringList CourseRig::statuses() const
{
    return logLines(QString());
}

QStringList CourseRig::messages() const
{
    return logLines(QStringLiteral("message: "));
}

QStringList CourseRig::notes() const
{
    return logLines(QStringLiteral("note: "));
}
