#pragma once

#include <QString>

#include <optional>

// One line of standard input; on a terminal, after `prompt` on stderr and with
// the echo off, so that a password is not shown. nullopt when the line is not
// UTF-8: a replacement character would become part of a password that
// matches nothing.
std::optional<QString> readSecretLine(const QString& prompt);
