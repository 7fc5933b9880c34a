#pragma once

#include "app/CommandLine.h"

// The start-up sequence and the life of one run.
namespace Application {

// An unreadable settings file ends the start before anything is written but the log.
constexpr int kSettingsRefused = 2;

int run(const CommandLine& cl);
}
