#pragma once

#include "courses/DialogAnswers.h"
#include "history/RunResume.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. Parsing never exits the process; the caller
// decides what to print and which exit code to use.
struct CommandLine {
    QString dataDir;
    QString configFile;
    std::optional<double> timeScale;
    bool headless = false;
    bool demo = false;

    // Scripted run: log in, walk to a page, start an auto-switch mode.
    QString login; // the first --login
    QStringList logins; // every --login in order, each studying in a window of its own
    int demoLearners = 1; // --demo --learners N
    QString openUrl;
    QStringList clicks;
    int autoMode = 0; // 0 none, 1 or 2
    int specialClass = 1; // 1..5 as the dialog shows them
    bool specialClassGiven = false; // --special-class was given
    bool allCourses = true;
    QList<int> courses; // 1-based, when not all
    std::optional<int> netSpeed; // 0..4
    bool exitWhenDone = false;
    bool quickSwitch = false; // turns study/quickSwitch on for this run
    bool resume = false; // carry on the run the history has no end for

    // `learners list | add NAME --url URL --account ACC --minutes M | remove NAME`
    bool learnersCommand = false;
    QStringList learners; // the words after `learners`
    QString learnerUrl;
    QString learnerAccount;
    QString learnerMinutes;

    // `store rekey [--keyring]`
    bool storeCommand = false;
    QStringList storeWords; // the words after `store`
    bool toKeyring = false;
    // `check --login NAME [--open URL] [--click TEXT]... [--special-class N]`
    bool checkCommand = false;
    // `report [--learner NAME] [--run last|all] [--format text|csv|html]`
    bool reportCommand = false;
    QString reportLearner; // empty: every learner
    bool reportAllRuns = false; // else the last run only
    QString reportFormat = QStringLiteral("text");

    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    QString text; // help or version text, or the error

    static CommandLine parse(const QStringList& arguments);

    // The auto-switch dialogs' answers a scripted or headless run gives.
    DialogAnswers dialogAnswers() const;
    // The scripted start becomes the one that carries a run on; a
    // --quick-switch given stays.
    void carryOn(const ResumeScript& resume);
};
