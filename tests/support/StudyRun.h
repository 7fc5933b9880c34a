#pragma once

#include "support/CourseRig.h"
#include "support/SimServer.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>

// Shared set-up of the study runs: a simulator with one learner and the
// program logged in to it. Both run at the same time scale.
namespace StudyRun {

constexpr double kScale = 0.02;
inline const QString kAccount = QStringLiteral("zhang");
inline const QString kPassword = QStringLiteral("secret");

// {"name":..., "requiredMinutes":..., "progress":...} plus extra members.
inline QJsonObject course(const QString& name, int minutes, int progress = 0, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("name"), name);
    extra.insert(QStringLiteral("requiredMinutes"), minutes);
    extra.insert(QStringLiteral("progress"), progress);
    return extra;
}

// Where the player's frame comes from: the portal's origin, or a second port (another origin).
enum class PlayerFrame { OnPortal, SecondOrigin };

// The course keys of a player that guards against unattended study (see
// veltrano-sim's README): `guards` and, above 0, a question every
// `questionMinutes` portal minutes answered by `button`.
inline QJsonObject guardedPlayer(
    const QStringList& guards, double questionMinutes = 0, const QString& button = QStringLiteral("继续学习"))
{
    QJsonObject keys { { QStringLiteral("guards"), QJsonArray::fromStringList(guards) } };
    if (questionMinutes > 0) {
        keys.insert(QStringLiteral("questionMinutes"), questionMinutes);
        keys.insert(QStringLiteral("questionButton"), button);
    }
    return keys;
}

inline QByteArray scenario(
    const QJsonArray& courses, const QJsonArray& classes = {}, PlayerFrame frame = PlayerFrame::OnPortal)
{
    QJsonObject user { { QStringLiteral("account"), kAccount }, { QStringLiteral("password"), kPassword },
        { QStringLiteral("displayName"), QStringLiteral("张三") }, { QStringLiteral("courses"), courses },
        { QStringLiteral("classes"), classes } };
    QJsonObject root { { QStringLiteral("heartbeatSeconds"), 5 },
        { QStringLiteral("users"), QJsonArray { user } } };
    if (frame == PlayerFrame::SecondOrigin)
        root.insert(QStringLiteral("playerFrameOrigin"), QStringLiteral("second-port"));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

struct Run {
    std::unique_ptr<SimServer> sim;
    std::unique_ptr<CourseRig> rig;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // A failed row shows the end of the program's log: on a shared or loaded
    // machine the why is often there and nowhere else.
    ~Run()
    {
        if (!rig || !QTest::currentTestFailed())
            return;
        const QStringList lines = TestFiles::logOf(rig->dataDir()).split(QLatin1Char('\n'));
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 80); i < lines.size(); ++i)
            qInfo("log: %s", qUtf8Printable(lines.at(i)));
    }

    // Starts the simulator and logs the learner in (with that 每科学习时间);
    // empty on success, else what failed.
    QString begin(const QByteArray& scenarioJson, int minutesPerCourse = 600, double scale = kScale)
    {
        sim = std::make_unique<SimServer>(scenarioJson, scale);
        if (!sim->start())
            return QStringLiteral("simulator: ") + sim->errorString();
        rig = std::make_unique<CourseRig>(sim->host(), scale);
        if (!rig->addLearner(
                sim->url(QStringLiteral("/portal/login.action")), kAccount, kPassword, minutesPerCourse))
            return QStringLiteral("learner not stored");
        if (!rig->login())
            return QStringLiteral("login failed");
        return {};
    }

    QJsonObject course(const QString& name) const { return sim->course(kAccount, name); }
    int progress(const QString& name) const
    {
        return course(name).value(QStringLiteral("progress")).toInt(-1);
    }
    int userCount(const char* key) const { return sim->user(kAccount).value(QLatin1String(key)).toInt(-1); }
    // What the guarded players reported (refused, untrusted, asked, answered, left, hidden, paused).
    int playerEvents(const char* what) const
    {
        return sim->user(kAccount)
            .value(QStringLiteral("playerEvents"))
            .toObject()
            .value(QLatin1String(what))
            .toInt(-1);
    }
    // Requests the simulator had on `path`, of the portal's origin or of the player frame's second one.
    int hits(const QString& path, PlayerFrame origin = PlayerFrame::OnPortal) const
    {
        const QString key
            = origin == PlayerFrame::SecondOrigin ? QStringLiteral("frame-origin:") + path : path;
        return sim->state().value(QStringLiteral("hits")).toObject().value(key).toInt(0);
    }
    // The player's heartbeats came from the origin the scenario put its frame on, and only from there.
    bool beatOnlyFrom(PlayerFrame origin) const
    {
        const QString beat = QStringLiteral("/portal/player/heartbeat.action");
        const PlayerFrame other
            = origin == PlayerFrame::OnPortal ? PlayerFrame::SecondOrigin : PlayerFrame::OnPortal;
        return hits(beat, origin) > 0 && hits(beat, other) == 0;
    }
    int opens(const QString& name) const { return course(name).value(QStringLiteral("opens")).toInt(-1); }
};

} // namespace StudyRun

Q_DECLARE_METATYPE(StudyRun::PlayerFrame)
