/*
 * Turns an ordinary run into a demo run against the local simulator. dataDir() picks the folder;
 * adjust() and prepareStore() both need the base URL, so the simulator must have reported its port
 * before they are called. Both take names from DemoLearner::get(), which is how the scripted
 * logins match the stored learners.
 */
#include "app/DemoSetup.h"

#include "app/CommandLine.h"
#include "app/DemoPortal.h"
#include "core/AppLog.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "store/LearnerStore.h"

#include <QUrl>

namespace DemoSetup {

QString dataDir(const QString& dataDirOption)
{
    if (!dataDirOption.isEmpty())
        return DataFolder::path(dataDirOption);
    // The inner call gives the default folder with its final '/', so the demo gets a "demo"
    // subfolder inside it.
    return DataFolder::path(DataFolder::path(QString()) + QStringLiteral("demo"));
}

void adjust(Settings& settings, CommandLine& options, const QString& baseUrl)
{
    // The authority keeps the port along with the host; the port is what tells this simulator's
    // address apart.
    settings.portalHost = QUrl(baseUrl).authority();
    settings.updateHost.clear();
    // A given --login means the user scripted the run, so logins, clicks and mode stay as given.
    if (!options.login.isEmpty())
        return;
    options.login = DemoLearner::get().name;
    options.logins = { options.login };
    // With demoLearners 3 the list holds learners 1, 2 and 3, the first being the one already in
    // options.login.
    for (int n = 2; n <= options.demoLearners; ++n)
        options.logins << DemoLearner::get(n).name;
    options.clicks = { QStringLiteral("未完成课程") };
    options.autoMode = 1;
}

bool prepareStore(LearnerStore& store, const QString& baseUrl, int learners)
{
    for (int n = 1; n <= learners; ++n) {
        const DemoLearner demo = DemoLearner::get(n);
        Learner learner;
        learner.name = demo.name;
        learner.url = baseUrl + demo.homePath;
        learner.account = demo.account;
        learner.password = demo.password;
        learner.minutes = demo.minutesPerCourse;

        StoreStatus status = store.find(demo.name).status;
        // The simulator's port changes from run to run, so the row is re-pointed.
        if (status == StoreStatus::Ok)
            status = store.update(demo.name, learner);
        else if (status == StoreStatus::NotFound)
            status = store.add(learner);
        // Catches a failed add or update as well as a lookup that ended in any other status.
        // Learners handled earlier in the loop stay stored.
        if (status != StoreStatus::Ok) {
            AppLog::instance().note(QStringLiteral("demo: the demo learner could not be stored"));
            return false;
        }
    }
    return store.saveHomePage(baseUrl + QStringLiteral("/portal/index.action")) == StoreStatus::Ok;
}

LogText statusText(const QString& baseUrl, double timeScale)
{
    // At time scale 0.2 the last value is 60 * 0.2 = 12 seconds for a program minute.
    return LogText::composed(
        QT_TRANSLATE_NOOP("Log", "演示模式：模拟门户 %1，时间倍率 %2（程序里的 1 分钟实际只需 %3 秒）。"),
        baseUrl, QString::number(timeScale), QString::number(60.0 * timeScale));
}

QString finishedText()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("Log",
        "演示已结束。\n\n"
        "刚才您看到了本软件的一次完整挂机：用演示学员一键登陆本机上的模拟学习平台，打开“未完成课程”，"
        "逐门打开课程播放页并保持播放，一门学完自动换下一门，直到没有未完成的课程（状态栏变红即表示学完了）。"
        "\n\n"
        "要用自己的帐号学习：关闭本窗口，不带 --demo 启动软件，在“学员管理”中添加学员，再点“一键登陆”。"));
}

} // namespace DemoSetup
