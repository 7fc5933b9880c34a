#pragma once

#include <QString>

struct CommandLine;
struct Settings;

// `kovrel learners list | add NAME --url URL --account ACC --minutes M | remove NAME`.
// `add` reads the password from one line of standard input. A refused command
// prints its reason to stderr, writes nothing and gives exit code 2.
namespace LearnerCli {

int run(const CommandLine& cl, const QString& dataDir, const Settings& settings);

} // namespace LearnerCli
