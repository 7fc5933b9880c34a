#pragma once

class LearnerWindow;
struct Settings;

// What a run tells the desktop while nobody watches the window: its end, a
// finished course, a failed re-login, a portal that has stayed away. Headless
// runs are not wired: they log, as always.
namespace RunNotices {
void wire(LearnerWindow& learner, const Settings& settings);
}
