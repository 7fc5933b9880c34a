#pragma once

// How app fails: a start-up step returns std::optional<int>, the exit code when
// the start ends there (ExitCode, kSettingsRefused), after telling why; what the
// layers below return is turned into that code or a message here.

#include "app/CommandLine.h"

// The start-up sequence and the life of one run.
namespace Application {

// An unreadable settings file ends the start before anything is written but the log.
constexpr int kSettingsRefused = 2;

int run(const CommandLine& cl);
// Qt's own texts (standard buttons, line-edit menus) in Chinese like the rest
// of the window; false when the translation is not installed.
bool installQtTranslations();
} // namespace Application
