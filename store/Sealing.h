#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// How a password key is derived (Argon2id); kept beside the sealed rows.
struct KdfParams {
    QByteArray salt;
    qint64 opslimit = 0;
    qint64 memlimit = 0;

    // A fresh salt; the minimum cost is for tests, where the interactive one costs seconds a store.
    static KdfParams fresh(bool minimumCost);
    // Parameters read from a file: within what we ever write, so a damaged file cannot ask for gigabytes.
    bool plausible() const;
};

// The key the learners' secrets are sealed under (XChaCha20-Poly1305, each value bound
// to its row's name). It is wiped wherever a copy of it ends.
class SealKey {
public:
    static constexpr std::size_t kBytes = 32;

    SealKey() = default;
    SealKey(const SealKey& other) = default;
    SealKey& operator=(const SealKey& other) = default;
    ~SealKey() { wipe(); }

    // Empty when the derivation runs out of memory.
    static std::optional<SealKey> derive(const QString& password, const KdfParams& params);
    // A keyring secret is random already: it is the key itself. Empty on a wrong length.
    static std::optional<SealKey> fromSecret(const QByteArray& secret);

    // nonce || ciphertext, bound to `ad` so that a value cannot be moved to another row.
    QByteArray seal(const QByteArray& plain, const QByteArray& ad) const;
    // Empty when the value was sealed under another key or for another row, or is damaged.
    std::optional<QByteArray> unseal(const QByteArray& sealed, const QByteArray& ad) const;

    // The value stored with the rows that tells the right key from a wrong one.
    QByteArray check() const;
    bool opens(const QByteArray& check) const;

    void wipe();

private:
    std::array<unsigned char, kBytes> m_bytes {};
};

// False when the crypto library cannot start (no random source): nothing can be sealed.
bool sealingReady();
// A new random key for the desktop keyring to keep.
QByteArray randomSecret();
// Overwrites a secret's bytes before its buffer is freed.
void wipeBytes(QByteArray& secret);
