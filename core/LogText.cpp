/*
 * Renders the parts of a text one after another, either as the source or translated, with the same
 * arguments filled into both.
 */
#include "core/LogText.h"

#include <QCoreApplication>

QString LogText::translated(const QString& source)
{
    if (source.isEmpty())
        return source;
    const QByteArray key = source.toUtf8();
    return QCoreApplication::translate(kContext, key.constData());
}

// One pass, so that an argument holding "%2" (a page's text) is never filled again.
QString LogText::fill(const QString& text, const QStringList& args)
{
    if (args.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            // Markers have one digit, %1 to %9; one without an argument stays as written. With the
            // arguments "a%2" and "b", "%1：%2" gives "a%2：b".
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString LogText::source() const
{
    QString out;
    for (const Part& part : m_parts)
        out += fill(part.text, part.args);
    return out;
}

QString LogText::shown() const
{
    QString out;
    // The bare template is looked up before filling, since the filled text would match no
    // translation. Arguments are not translated.
    for (const Part& part : m_parts)
        out += fill(translated(part.text), part.args);
    return out;
}
