#pragma once

#include <QString>

class QTextStream;

// What the commands (learners, store, report) print: results on standard
// output, reasons on standard error. One stream per file keeps a command's
// lines in the order it wrote them.
namespace CliOutput {

constexpr int kRefused = 2; // the exit code of a refused command

QTextStream& out();
QTextStream& err();

// "kovrel: WHY" on standard error; gives kRefused.
int refuse(const QString& why);

} // namespace CliOutput
