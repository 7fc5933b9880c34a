#pragma once

#include "core/LogText.h"
#include "store/HistoryStore.h"

#include <QString>

#include <optional>

struct CommandLine;

// Carrying on a run the program did not see to its end (killed, crashed,
// the computer went down), as the history recorded it.
namespace RunResume {

// The last run of the history when it has no end; nullopt otherwise or
// without a readable history. A history that is there but cannot be read
// (damaged, foreign, locked) says why in `unreadable`.
std::optional<HistoryRun> unfinishedRun(const QString& dataDir, QString* unreadable = nullptr);

// Fills the scripted run that carries `run` on: its learner logged in, its
// course list reached (mode 1: the stored address; mode 2: the portal's
// landing page, from which the class is entered again), its mode started
// with its choices.
void script(const HistoryRun& run, CommandLine& cl);

// The question the window asks, naming the learner, the mode and the choices.
LogText question(const HistoryRun& run);

} // namespace RunResume
