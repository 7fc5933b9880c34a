#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>

#include <optional>

// The learner of the built-in demo scenario of veltrano-sim. The password is
// the simulator's demo account on 127.0.0.1, not a secret of anyone's.
struct DemoLearner {
    QString name; // 学员姓名 in the store
    QString account;
    QString password;
    QString displayName; // what the portal greets
    int minutesPerCourse; // 每科学习时间
    QString homePath; // login and home page path on the simulator

    // Learner `number` (1..10) of the demo; the first is the one demo learner of a plain demo.
    static DemoLearner get(int number = 1);
};

// Runs veltrano-sim with its demo scenario on a free loopback port
// for `kovrel --demo`, and stops it when destroyed (kovrel exits).
// Keep the object alive until start() has finished.
class DemoPortal : public QObject {
    Q_OBJECT
public:
    explicit DemoPortal(double timeScale, QString program = defaultProgram(), QObject* parent = nullptr);

    // How many demo learners the simulator knows (1..10); set before start.
    void setLearners(int count) { m_learners = count; }
    ~DemoPortal() override;

    // veltrano-sim for the running kovrel: see programFor().
    static QString defaultProgram();
    // veltrano-sim beside a kovrel in programDir (a build folder), else where
    // the install puts it relative to kovrel's folder.
    static QString programFor(const QString& programDir);

    // Starts the simulator and resolves to its base URL ("http://127.0.0.1:PORT"),
    // or nullopt when it did not start or name its port within the time-out.
    QCoro::Task<std::optional<QString>> start(int timeoutMs = 15000);
    // The same, blocking: for start-up, before any window or page exists.
    std::optional<QString> startNow(int timeoutMs = 15000);
    void stop();

    QString baseUrl() const { return m_baseUrl; }
    // The demo learner's login page address (学习网址).
    QString loginUrl() const;
    QString errorString() const { return m_error; }

private:
    std::optional<QString> takeListeningLine();
    QStringList arguments() const;

    const double m_timeScale;
    int m_learners = 1;
    const QString m_program;
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};
