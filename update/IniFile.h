#pragma once

#include <QByteArray>
#include <QString>

// Reads values from INI text the way the platform's profile routines do:
// section and key compared without regard to case, the first match wins,
// blanks around keys and values and one pair of enclosing quotes dropped.
namespace IniFile {

// UTF-16 with a byte-order mark, else UTF-8 when the bytes are valid UTF-8,
// else GB18030 (the Chinese ANSI code page).
QString decode(const QByteArray& bytes);

QString value(const QString& text, const QString& section, const QString& key, const QString& fallback);

// `fallback` also when the file cannot be read.
QString readString(
    const QString& fileName, const QString& section, const QString& key, const QString& fallback);

} // namespace IniFile
