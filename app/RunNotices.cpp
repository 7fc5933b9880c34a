/*
 * Connects the signals of a learner's course automation to desktop notifications. wire() builds
 * one notifier owned by the window and hangs four kinds of notice on it: run ended, course
 * finished, re-login failed and portal away. The notifier is also the context of the connections,
 * so they end with it. Saved settings reach the lambdas through the notifier's switches and a
 * shared pair of minutes.
 */
#include "app/RunNotices.h"

#include "app/LearnerWindow.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"
#include "ui/DesktopNotifier.h"
#include "ui/MainWindow.h"
#include "ui/SettingsDialog.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace {

// Puts the logged-in learner's name before the text, or leaves the text as it is when nobody is
// logged in. Both values go into one arg() call, so a "%2" inside a name is not taken for a
// placeholder.
QString aboutLearner(const LoginFlow& login, const QString& text)
{
    const QString name = login.currentLearner();
    return name.isEmpty() ? text : QCoreApplication::translate("RunNotices", "学员 %1：%2").arg(name, text);
}

} // namespace

// The settings are copied during the call and need not outlive it. The login and the courses are
// kept as plain pointers and must live as long as the notifier.
void RunNotices::wire(LearnerWindow& learner, const Settings& settings)
{
    MainWindow* window = &learner.window();
    const Settings::Notify& on = settings.notify;
    DesktopNotifier::Switches switches;
    switches.runEnded = on.runEnded;
    switches.courseFinished = on.courseFinished;
    switches.reloginFailed = on.reloginFailed;
    switches.portalAway = on.portalAway;
    // The callback shows the notice at the tray and returns whether that worked; the QPointer
    // makes it answer false once the window is gone.
    auto* notifier = new DesktopNotifier(
        switches,
        [window = QPointer<MainWindow>(window)](const QString& title, const QString& body) {
            return window && window->showTrayMessage(title, body);
        },
        window);

    // The settings dialog changes these while the program runs.
    struct Minutes {
        int giveUp;
        int portalAway;
    };
    // Shared by the lambdas below: saving the settings overwrites the values in place, and the
    // next notice reads the new ones without reconnecting.
    auto minutes = std::make_shared<Minutes>(Minutes { settings.giveUpMinutes, on.portalAwayMinutes });
    QObject::connect(&learner.settingsDialog(), &SettingsDialog::settingsSaved, notifier,
        [notifier, minutes](const Settings& saved) {
            // The switches are passed by position, so their order has to stay the one setSwitches
            // expects.
            notifier->setSwitches({ saved.notify.runEnded, saved.notify.courseFinished,
                saved.notify.reloginFailed, saved.notify.portalAway });
            *minutes = { saved.giveUpMinutes, saved.notify.portalAwayMinutes };
        });

    const LoginFlow* login = &learner.login();
    CourseAutomation* courses = &learner.courses();
    // Any end other than RanOut is reported as giving up after the set number of minutes, read
    // when the notice is made.
    QObject::connect(courses, &CourseAutomation::runEnded, notifier, [notifier, login, minutes](RunEnd how) {
        const QString why = how == RunEnd::RanOut
            ? QCoreApplication::translate("RunNotices", "所有课程都已学完，停止挂机。")
            : QCoreApplication::translate(
                "RunNotices", "课程页面已连续%1分钟读不到课程（网络或网站出错），停止挂机。")
                  .arg(minutes->giveUp);
        notifier->notify(DesktopNotifier::Kind::RunEnded,
            QCoreApplication::translate("RunNotices", "学习结束"), aboutLearner(*login, why));
    });
    // A run moves on from a course once that course is done (it left the list of
    // unfinished ones, or reached 100% in the class).
    QObject::connect(&courses->events(), &StudyEvents::courseSwitched, notifier,
        [notifier, login](const QString& from, const QString& to) {
            // With no earlier course there is nothing finished to report, as when a run enters its
            // first course.
            if (from.isEmpty())
                return;
            notifier->notify(DesktopNotifier::Kind::CourseFinished,
                QCoreApplication::translate("RunNotices", "课程已学完"),
                aboutLearner(*login,
                    QCoreApplication::translate("RunNotices", "“%1”已学完，开始学习“%2”。").arg(from, to)));
        });
    QObject::connect(&courses->cycle(), &StudyCycle::reloginFailed, notifier, [notifier, login] {
        notifier->notify(DesktopNotifier::Kind::ReloginFailed,
            QCoreApplication::translate("RunNotices", "自动登陆失败"),
            aboutLearner(*login,
                QCoreApplication::translate(
                    "RunNotices", "用户被退出后重新登陆失败，将在下一次自动换课时再试。")));
    });
    // Once per spell of faulty ticks, when it has lasted the set time.
    auto told = std::make_shared<bool>(false);
    // `told` keeps one spell from being reported at every tick. A lasting time of 0 marks the end
    // of a spell and clears it, so the next spell can be reported again.
    QObject::connect(&courses->cycle(), &StudyCycle::faultLasts, notifier,
        [notifier, login, told, minutes](qint64 lasted) {
            if (lasted == 0)
                *told = false;
            // `lasted` is in milliseconds. With portalAway at 5 the limit is 300000: 299999 still
            // returns, 300000 notifies. The cast makes the product 64-bit, so a large setting
            // cannot overflow int.
            if (*told || lasted < qint64(minutes->portalAway) * 60000)
                return;
            *told = true;
            notifier->notify(DesktopNotifier::Kind::PortalAway,
                QCoreApplication::translate("RunNotices", "学习网站连不上"),
                aboutLearner(*login,
                    QCoreApplication::translate(
                        "RunNotices", "已连续%1分钟读不到课程页面（网络或网站出错），仍在重试。")
                        .arg(minutes->portalAway)));
        });
}
