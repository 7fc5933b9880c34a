#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QUrl;

// Certificates the user chose to trust, each for one host: a page whose
// certificate the engine refuses (self-signed, expired, for another name)
// loads anyway only when its host and the SHA-256 fingerprint of its own
// certificate are one of these pairs. Written in the settings as
// "host fingerprint" entries, the host with its port where it is not 443.
class CertificateTrust {
public:
    struct Entry {
        QString host; // lower case, ":port" unless 443
        QString fingerprint; // "AB:CD:...", 32 bytes
        bool operator==(const Entry&) const = default;
    };
    enum class Verdict { Trusted, Unknown, Changed };

    // Entries that do not read as a host and a fingerprint are left out and
    // named in `rejected`.
    static CertificateTrust fromEntries(const QStringList& entries, QStringList* rejected = nullptr);
    QStringList entries() const;
    const QList<Entry>& list() const { return m_entries; }

    Verdict judge(const QString& host, const QString& fingerprint) const;
    // The fingerprints trusted for `host` (what a changed certificate replaced).
    QStringList fingerprintsFor(const QString& host) const;
    void add(const QString& host, const QString& fingerprint);
    void remove(const Entry& entry);

    // The host part a certificate is trusted for: "name" or "name:port".
    static QString hostOf(const QUrl& url);
    // "AB:CD:..." from hex with or without colons or spaces, any case; empty
    // when it is not 32 bytes.
    static QString normalized(const QString& fingerprint);
    static QString entryText(const Entry& entry);

private:
    QList<Entry> m_entries;
};
