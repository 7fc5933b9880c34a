#pragma once

#include <QString>

struct CommandLine;
struct Settings;

// `kovrel store rekey [--keyring]`: re-seals every stored password of the
// learner database under a new key, a password read from one line of
// standard input or, with --keyring, a random key kept in the desktop
// keyring. A refused command prints its reason to stderr, writes nothing and
// gives exit code 2.
namespace StoreCli {

int run(const CommandLine& cl, const QString& dataDir, const Settings& settings, int keyringTimeoutMs);

} // namespace StoreCli
