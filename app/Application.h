#pragma once

#include "app/CommandLine.h"

// The start-up sequence and the life of one run.
namespace Application {
int run(const CommandLine& cl);
}
