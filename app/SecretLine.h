#pragma once

#include <QString>

// One line of standard input; on a terminal, after `prompt` on stderr and with
// the echo off, so that a password is not shown. A signal that ends the
// program during the prompt (Ctrl+C, SIGTERM, SIGHUP) turns the echo back on
// first.
struct SecretLine {
    enum class Status {
        Read,
        NoLine, // standard input ended before a line: nothing was typed
        NotUtf8, // a replacement character would become part of a password that matches nothing
    };
    Status status = Status::NoLine;
    QString text;
};

SecretLine readSecretLine(const QString& prompt);
