#pragma once

#include "core/LogText.h"

#include <QString>

class LearnerStore;
struct CommandLine;
struct Settings;

// `kovrel --demo`: the run studies on a local veltrano-sim instead of the
// real portal, in a data folder of its own so that a user's learners and home
// page are never touched.
namespace DemoSetup {

// The time scale a demo runs at when none is given: the two demo courses and
// the four-minute study cycle then pass in a few minutes.
constexpr double kDefaultTimeScale = 0.2;

QString dataDir(const QString& dataDirOption);
// Points the portal host at the simulator and, unless the user scripted the
// run, logs the demo learner in and studies the unfinished courses.
void adjust(Settings& settings, CommandLine& options, const QString& baseUrl);
// Adds (or re-points) the demo learners and makes the simulator the home page.
bool prepareStore(LearnerStore& store, const QString& baseUrl, int learners = 1);
LogText statusText(const QString& baseUrl, double timeScale);
// The message box at the end of a demo run: it ended, and what the user saw.
QString finishedText();

} // namespace DemoSetup
