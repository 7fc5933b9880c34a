/*
 * Keeps a list of host and fingerprint pairs and judges a certificate against it. Text from the
 * settings enters through fromEntries(), which splits, normalizes and checks each line before
 * add() stores it; entries() turns the list back into the same text. Lookups normalize their
 * arguments as add() does, so plain string comparison is enough.
 */
#include "core/CertificateTrust.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

#include <cctype>

namespace {

QString normalizedHost(const QString& host)
{
    QString h = host.trimmed().toLower();
    // The default port is dropped to match hostOf(): "Example.org:443" becomes "example.org",
    // while "example.org:8443" keeps its port.
    if (h.endsWith(QLatin1String(":443")))
        h.chop(4);
    return h;
}

bool plausibleHost(const QString& host)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9.\\-\\[\\]:]+$"));
    return !host.isEmpty() && pattern.match(host).hasMatch();
}

} // namespace

QString CertificateTrust::normalized(const QString& fingerprint)
{
    QString hex;
    for (const QChar c : fingerprint) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        if (!isxdigit(c.toLatin1()))
            return {};
        hex += c.toUpper();
    }
    // 32 bytes are 64 hex digits; with the 31 colons put between the pairs below, the result has
    // 95 characters.
    if (hex.size() != 64)
        return {};
    QString out;
    for (int i = 0; i < hex.size(); i += 2)
        out += (i ? QStringLiteral(":") : QString()) + hex.mid(i, 2);
    return out;
}

QString CertificateTrust::hostOf(const QUrl& url)
{
    const int port = url.port(443);
    const QString host = url.host().toLower();
    return port == 443 ? host : QStringLiteral("%1:%2").arg(host).arg(port);
}

QString CertificateTrust::entryText(const Entry& entry)
{
    return entry.host + QLatin1Char(' ') + entry.fingerprint;
}

CertificateTrust CertificateTrust::fromEntries(const QStringList& entries, QStringList* rejected)
{
    CertificateTrust trust;
    for (const QString& text : entries) {
        const QString trimmed = text.trimmed();
        // Only the first blank separates, so a fingerprint written with blanks between its bytes
        // still arrives whole.
        const qsizetype space = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString host = space > 0 ? normalizedHost(trimmed.left(space)) : QString();
        const QString fingerprint = space > 0 ? normalized(trimmed.mid(space + 1)) : QString();
        if (!plausibleHost(host) || fingerprint.isEmpty()) {
            if (rejected)
                rejected->append(text);
            continue;
        }
        trust.add(host, fingerprint);
    }
    return trust;
}

QStringList CertificateTrust::entries() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << entryText(e);
    return out;
}

CertificateTrust::Verdict CertificateTrust::judge(const QString& host, const QString& fingerprint) const
{
    const QString h = normalizedHost(host);
    const QString f = normalized(fingerprint);
    bool hostKnown = false;
    for (const Entry& e : m_entries) {
        if (e.host != h)
            continue;
        // An unreadable fingerprint matches nothing, so a host with entries is then judged
        // Changed, not Unknown. The search goes on after a mismatch because a host may have
        // several fingerprints.
        if (!f.isEmpty() && e.fingerprint == f)
            return Verdict::Trusted;
        hostKnown = true;
    }
    return hostKnown ? Verdict::Changed : Verdict::Unknown;
}

QStringList CertificateTrust::fingerprintsFor(const QString& host) const
{
    const QString h = normalizedHost(host);
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.host == h)
            out << e.fingerprint;
    return out;
}

void CertificateTrust::add(const QString& host, const QString& fingerprint)
{
    const Entry entry { normalizedHost(host), normalized(fingerprint) };
    if (entry.fingerprint.isEmpty() || m_entries.contains(entry))
        return;
    m_entries.append(entry);
}

void CertificateTrust::remove(const Entry& entry)
{
    // Compares both fields exactly, so the entry must be in the stored form, as list() gives it.
    m_entries.removeAll(entry);
}
