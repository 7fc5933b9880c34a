#pragma once

#include <QByteArray>
#include <QString>

// What seals the learner passwords of dbase.fgb.
enum class KeyKind {
    DefaultPassword, // the built-in default password: anyone with the source can open the file
    Password, // a password the user set (store/password or KOVREL_DB_PASSWORD)
    Keyring, // a random key kept in the desktop keyring
};

// The key a store is opened or sealed with. For the keyring kind it carries
// the key itself, or why the keyring did not give it.
struct StoreKey {
    KeyKind kind = KeyKind::Password;
    QString password; // the password kinds
    QByteArray secret; // the keyring kind: kSecretBytes random bytes
    QString keyringEntry; // the keyring kind: the entry that holds the secret
    QString unavailable; // the keyring kind when the keyring did not give the secret

    static constexpr qsizetype kSecretBytes = 32;

    // DefaultPassword when `password` is the built-in default, else Password.
    static StoreKey fromPassword(const QString& password);
    static StoreKey fromKeyring(const QByteArray& secret, const QString& entry);
    static StoreKey keyringFailed(const QString& entry, const QString& why);

    // "default-password", "password" or "keyring": the word meta keeps and the CLI prints.
    static QString kindName(KeyKind kind);
    // The user-facing name of a kind (the settings dialog).
    static QString kindText(KeyKind kind);

    void wipe();
};

// The line the log and the learner dialog show while the file is sealed
// under the built-in default password.
QString defaultPasswordWarning();
