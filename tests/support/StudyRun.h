#pragma once

#include "support/CourseRig.h"
#include "support/SimServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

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

inline QByteArray scenario(const QJsonArray& courses, const QJsonArray& classes = {})
{
    QJsonObject user{{QStringLiteral("account"), kAccount},
                     {QStringLiteral("password"), kPassword},
                     {QStringLiteral("displayName"), QStringLiteral("张三")},
                     {QStringLiteral("courses"), courses},
                     {QStringLiteral("classes"), classes}};
    QJsonObject root{{QStringLiteral("heartbeatSeconds"), 5}, {QStringLiteral("users"), QJsonArray{user}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

struct Run {
    std::unique_ptr<SimServer> sim;
    std::unique_ptr<CourseRig> rig;

    // Starts the simulator and logs the learner in (with that 每科学习时间);
    // empty on success, else what failed.
    QString begin(const QByteArray& scenarioJson, int minutesPerCourse = 600, double scale = kScale)
    {
        sim = std::make_unique<SimServer>(scenarioJson, scale);
        if (!sim->start())
            return QStringLiteral("simulator: ") + sim->errorString();
        rig = std::make_unique<CourseRig>(sim->host(), scale);
        if (!rig->addLearner(sim->url(QStringLiteral("/portal/login.action")), kAccount, kPassword, minutesPerCourse))
            return QStringLiteral("learner not stored");
        if (!rig->login())
            return QStringLiteral("login failed");
        return {};
    }

    QJsonObject course(const QString& name) const { return sim->course(kAccount, name); }
    int progress(const QString& name) const { return course(name).value(QStringLiteral("progress")).toInt(-1); }
    int userCount(const char* key) const { return sim->user(kAccount).value(QLatin1String(key)).toInt(-1); }
    int opens(const QString& name) const { return course(name).value(QStringLiteral("opens")).toInt(-1); }
};

} // namespace StudyRun
