#pragma once

#include <QString>

struct CommandLine;

// `kovrel report [--learner NAME] [--run last|all] [--format text|csv|html]`:
// the study history of the data folder on standard output. Without a history,
// without a run to show, or with a file that cannot be read, it prints the
// reason to stderr and gives exit code 2; it never changes the file.
namespace ReportCli {

int run(const CommandLine& cl, const QString& dataDir);

} // namespace ReportCli
