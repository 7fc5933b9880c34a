/*
 * Builds the keys that a store is opened or sealed with, and names each kind for storage and for
 * display. A factory fills only the fields of its own kind, so readers look at `kind` first and,
 * for a keyring key, at `unavailable` before they use the secret. wipe() ends a key's use by
 * emptying its secret material.
 */
#include "store/StoreKey.h"

#include "core/Settings.h"
#include "store/Sealing.h"

StoreKey StoreKey::fromPassword(const QString& password)
{
    StoreKey key;
    // The text alone decides: a user who sets exactly the built-in password still gets
    // DefaultPassword.
    key.kind = password == Settings::builtInStorePassword() ? KeyKind::DefaultPassword : KeyKind::Password;
    key.password = password;
    return key;
}

StoreKey StoreKey::fromKeyring(const QByteArray& secret, const QString& entry)
{
    StoreKey key;
    key.kind = KeyKind::Keyring;
    key.secret = secret;
    key.keyringEntry = entry;
    return key;
}

StoreKey StoreKey::keyringFailed(const QString& entry, const QString& why)
{
    StoreKey key;
    // Still a Keyring key, with `secret` left empty; a non-empty `unavailable` is what tells it
    // from a usable one.
    key.kind = KeyKind::Keyring;
    key.keyringEntry = entry;
    key.unavailable = why;
    return key;
}

QString StoreKey::kindName(KeyKind kind)
{
    switch (kind) {
    case KeyKind::DefaultPassword:
        return QStringLiteral("default-password");
    case KeyKind::Password:
        return QStringLiteral("password");
    case KeyKind::Keyring:
        return QStringLiteral("keyring");
    }
    // Reached only by a value outside the enum; with no default label, a compiler can warn about a
    // kind added later.
    return {};
}

QString StoreKey::kindText(KeyKind kind)
{
    switch (kind) {
    case KeyKind::DefaultPassword:
        // QT_TRANSLATE_NOOP only marks the text for the "Log" context, so the caller receives the
        // untranslated source text.
        return QStringLiteral(QT_TRANSLATE_NOOP("Log", "默认密码（不安全）"));
    case KeyKind::Password:
        return QStringLiteral(QT_TRANSLATE_NOOP("Log", "自设的数据库密码"));
    case KeyKind::Keyring:
        return QStringLiteral(QT_TRANSLATE_NOOP("Log", "桌面密钥环中的随机密钥"));
    }
    return {};
}

// The keyring keeps the sealing key itself.
static_assert(StoreKey::kSecretBytes == qsizetype(SealKey::kBytes));

void StoreKey::wipe()
{
    // Overwriting comes before clear(), which by itself would release the buffers with their
    // contents still in memory.
    wipeBytes(secret);
    if (!password.isEmpty())
        password.fill(QLatin1Char('\0'));
    secret.clear();
    password.clear();
}

QString defaultPasswordWarning()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("Log",
        "注意：已保存的学员密码只受默认密码保护，得到 dbase.fgb 的人都能解开。"
        "请运行 kovrel store rekey 换用自己的密码或桌面密钥环。"));
}
