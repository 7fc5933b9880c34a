#pragma once

#include "app/CommandLine.h"

// The start-up sequence and the life of one run.
namespace Application {
int run(const CommandLine& cl);
// Qt's own texts (standard buttons, line-edit menus) in Chinese like the rest
// of the window; false when the translation is not installed.
bool installQtTranslations();
}
