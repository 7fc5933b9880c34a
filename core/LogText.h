#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

// A status or message-box text: the log keeps its Chinese source (scripts read
// the log), the window shows it in the interface language. Source texts are
// marked QT_TRANSLATE_NOOP("Log", ...) so that lupdate collects them; they are
// translated only where they are shown. A composed text keeps its templates and
// arguments, so that the translation is filled with the same values.
class LogText {
public:
    LogText() = default;
    // A fixed text, or one from outside (a page, the system) that has no translation and shows as it is.
    LogText(const QString& source) { m_parts.append({ source, {} }); }
    LogText(const char* source)
        : LogText(QString::fromUtf8(source))
    {
    }

    // `sourceTemplate` with %1, %2, ... filled from `args` in one pass.
    template <typename... Args> static LogText composed(const char* sourceTemplate, const Args&... args)
    {
        // QString(int) would make one character of a number.
        static_assert((!std::is_arithmetic_v<Args> && ...), "pass numbers through QString::number");
        LogText text;
        text.m_parts.append({ QString::fromUtf8(sourceTemplate), QStringList { QString(args)... } });
        return text;
    }

    LogText operator+(const LogText& other) const
    {
        LogText joined = *this;
        joined.m_parts.append(other.m_parts);
        return joined;
    }

    QString source() const; // what the log and the scripts see
    QString shown() const; // what the window shows
    bool isEmpty() const { return source().isEmpty(); }

    static constexpr const char* kContext = "Log";
    // The shown form of one source text; a text without a translation stays as it is.
    static QString translated(const QString& source);

private:
    struct Part {
        QString text;
        QStringList args;
    };
    static QString fill(const QString& text, const QStringList& args);
    QList<Part> m_parts;
};
