/*
 * Looks up one value in INI text whose encoding is not known beforehand. readString loads the
 * whole file, decode turns its bytes into text, and value walks the lines until the key turns up
 * in the wanted section. No state is kept between calls, so each lookup reads and decodes the file
 * again.
 */
#include "update/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(QString value)
{
    value = value.trimmed();
    // The size check keeps a lone quote from counting as its own pair.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString decodeWith(QStringDecoder decoder, const QByteArray& bytes)
{
    return decoder.decode(bytes);
}

// nullopt when `bytes` are not UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace IniFile {

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder(QStringConverter::Utf16LE), bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder(QStringConverter::Utf16BE), bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringDecoder(QStringConverter::Utf8), bytes.mid(3));
    if (const std::optional<QString> utf8 = decodeUtf8(bytes))
        return *utf8;
    // Qt may be built without this codec; the bytes are then read as UTF-8, with replacement
    // characters for what does not decode.
    QStringDecoder gb18030("GB18030");
    return gb18030.isValid() ? decodeWith(std::move(gb18030), bytes)
                             : decodeWith(QStringDecoder(QStringConverter::Utf8), bytes);
}

QString value(const QString& text, const QString& section, const QString& key, const QString& fallback)
{
    bool inSection = false;
    bool sectionSeen = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The header after the wanted section ends the search, even if it repeats the same
            // name.
            if (sectionSeen)
                break;
            const int end = line.indexOf(QLatin1Char(']'));
            // For "[a]" end is 2, so mid(1, 1) gives "a"; without a closing bracket the length -1
            // takes the rest of the line.
            inSection = sameName(line.mid(1, end < 0 ? -1 : end - 1).trimmed(), section);
            sectionSeen = inSection;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without '=' gives -1 and one with an empty key gives 0; both are passed over.
        // Splitting at the first '=' leaves later ones in the value.
        if (inSection && eq > 0 && !line.startsWith(QLatin1Char(';'))
            && sameName(line.left(eq).trimmed(), key))
            return unquote(line.mid(eq + 1));
    }
    return fallback;
}

QString readString(
    const QString& fileName, const QString& section, const QString& key, const QString& fallback)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    return value(decode(file.readAll()), section, key, fallback);
}

} // namespace IniFile
