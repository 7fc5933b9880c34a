/*
 * Builds the whole program over a temporary folder and lets a test drive it with plain blocking
 * calls. The constructor fills settings, options and data folder first, then creates the store,
 * the context, the window and the automation, because each step is built from earlier ones.
 * Driving calls wait on coroutines while the event loop keeps running. Outcomes are read back from
 * the log file in the same folder, not from the objects.
 */
#include "CourseRig.h"

#include "app/AppLog.h"
#include "app/MainWindow.h"
#include "browser/DialogSweep.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>
#include <QUrl>

CourseRig::CourseRig(QString portalHost, double timeScale) : clock(timeScale)
{
    settings.portalHost = portalHost;
    options.autoMode = 1;   // dialogs take the scripted answers
    pub.dataDir = dir.path() + QLatin1Char('/');
    AppLog::instance().openFile(pub.dataDir);
    // The home page of the start-up load is the portal under test, as a new data folder would have it.
    const QString storePath = pub.dataDir + QStringLiteral("dbase.fgb");
    // The file must exist before the store opens it, and both calls use the same password and key
    // strength. The home page address is taken here because portalHost is set by now.
    LearnerStore::createIfMissing(storePath, settings.storePassword, settings.portalIndexUrl(),
                                  LearnerStore::KdfStrength::Minimum, nullptr);
    store = std::make_unique<LearnerStore>(storePath, settings.storePassword, LearnerStore::KdfStrength::Minimum);
    ctx = std::make_unique<AppContext>(AppContext{settings, pub, clock, *store, options});
    window = std::make_unique<MainWindow>(*ctx);
    window->setMessageAnswerer([](const QString&) { return std::nullopt; });
    loginFlow = std::make_unique<LoginFlow>(*ctx, *window);
    sweep = std::make_unique<DialogSweep>(window.get(), clock);
    courses = std::make_unique<CourseAutomation>(*ctx, *window, *loginFlow);
    window->resize(1200, 800);
    window->show();
    // The start-up page load must be under way before a test sends tab 0 elsewhere.
    const QString home = QUrl(settings.portalIndexUrl()).toString();
    // Both sides are compared as QUrl spells them. The 10 s are real time, not scaled, and running
    // out of them is reported without stopping the test.
    if (!QTest::qWaitFor([&] { return window->tabs().url(0) == home; }, 10000))
        qWarning("the start-up page load did not reach %s", qPrintable(home));
}

// Whatever uses the window goes before the window. The context, the store and, last of all, the
// temporary folder follow in reverse order of declaration.
CourseRig::~CourseRig()
{
    courses.reset();
    sweep.reset();
    loginFlow.reset();
    window.reset();
}

bool CourseRig::addLearner(const QString& loginUrl, const QString& account, const QString& password)
{
    Learner learner;
    learner.name = QStringLiteral("学员");
    learner.url = loginUrl;
    learner.account = account;
    learner.password = password;
    return store->add(learner) == StoreStatus::Ok;
}

bool CourseRig::login()
{
    return QCoro::waitFor(loginFlow->OneKeyLog(QStringLiteral("学员")));
}

bool CourseRig::open(const QString& url, const QString& marker)
{
    window->tabs().setCurrentIndex(0);
    window->tabs().navigate(0, QUrl(url));
    return QTest::qWaitFor(
        [&] {
            // An empty reading counts as not there yet and is asked for again. The marker should
            // be absent from the page shown before, or the old text could end the wait.
            const auto text = QCoro::waitFor(window->page().pageText(0));
            return text && text->contains(marker);
        },
        30000);
}

bool CourseRig::start(int mode)
{
    return QCoro::waitFor(courses->start(mode));
}

QStringList CourseRig::logLines(const QString& prefix) const
{
    QFile file(pub.dataDir + QStringLiteral("kovrel.log"));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // "HH:MM:SS.mmm text"
        if (raw.isEmpty())
            continue;
        // The stamp is 12 characters and a blank, so 13 are cut: "10:20:30.456 message: abc"
        // leaves "message: abc", and messages() returns "abc". An empty prefix picks the status
        // texts, which are the lines with neither known prefix.
        const QString text = QString::fromUtf8(raw).mid(13);
        if (prefix.isEmpty() ? !text.startsWith(QLatin1String("message: ")) && !text.startsWith(QLatin1String("note: "))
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
