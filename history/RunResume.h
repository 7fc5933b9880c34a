#pragma once

#include "core/LogText.h"
#include "core/Result.h"
#include "history/HistoryStore.h"

#include <QList>
#include <QString>

#include <optional>

// What a scripted start takes from the run it carries on.
struct ResumeScript {
    QString learner;
    int autoMode = 1; // 1 or 2
    QString openUrl; // mode 1: the course list's address
    int specialClass = 1; // 1..5
    bool allCourses = true;
    QList<int> courses; // 1-based, when not all
    std::optional<int> netSpeed; // 0..4, when the run chose one
    bool quickSwitch = false;
};

// Carrying on a run the program did not see to its end (killed, crashed,
// the computer went down), as the history recorded it.
namespace RunResume {

// The last run of the history when it has no end; nullopt when it has one
// or there is no history yet. Fails when a history is there but cannot be
// read (damaged, foreign, locked): the run to carry on may be in it.
Result<std::optional<HistoryRun>> unfinishedRun(const QString& dataDir);

// The scripted run that carries `run` on: its learner logged in, its
// course list reached (mode 1: the stored address; mode 2: the portal's
// landing page, from which the class is entered again), its mode started
// with its choices.
ResumeScript script(const HistoryRun& run);

// The question the window asks, naming the learner, the mode and the choices.
LogText question(const HistoryRun& run);

} // namespace RunResume
