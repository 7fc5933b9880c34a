#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class LearnerStore;
class LearnerWindow;
struct CheckLine;
struct CommandLine;

// `kovrel check`: the portal check of one learner in the first window,
// headless or shown. Each line goes to standard output and to the log as it
// is decided, then the summary; the program exits 0 when every step held and
// 1 when one failed.
class CheckCommand : public QObject {
    Q_OBJECT
public:
    CheckCommand(const CommandLine& options, LearnerWindow& learner, QObject* parent = nullptr);

    // The learner must be in the store: else its reason is on standard error and the exit code is returned.
    static int refusal(LearnerStore& store, const QString& learner);
    // Starts once the event loop turns.
    void start();

private:
    QCoro::Task<> run();
    void print(const CheckLine& line, int number, int total);

    const CommandLine& m_options;
    LearnerWindow& m_learner;
};
