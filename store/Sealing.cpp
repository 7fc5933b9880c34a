/*
 * Turns a password or a random secret into a SealKey and uses it to encrypt and authenticate byte
 * strings with libsodium. derive() gives the same key again only for the same password, salt and
 * limits, so the KdfParams must be kept; fromSecret() takes the bytes unchanged. unseal() needs
 * the ad that seal() was given, and opens() tests a key by unsealing what check() sealed.
 * sealingReady() comes first, as it initialises libsodium.
 */
#include "store/Sealing.h"

#include <sodium.h>

#include <algorithm>

namespace {

constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kMacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(SealKey::kBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

const QByteArray kCheckText = QByteArrayLiteral("kovrel learner store key check");
const QByteArray kCheckAd = QByteArrayLiteral("meta");

} // namespace

KdfParams KdfParams::fresh(bool minimumCost)
{
    KdfParams p;
    p.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(p.salt.data(), size_t(p.salt.size()));
    p.opslimit = qint64(minimumCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE);
    p.memlimit = qint64(minimumCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    return p;
}

bool KdfParams::plausible() const
{
    // crypto_pwhash takes no salt length and reads crypto_pwhash_SALTBYTES bytes, so a shorter
    // salt from a file must be stopped here, before derive(). The upper memory limit, 1 << 30, is
    // 1 GiB.
    return salt.size() == crypto_pwhash_SALTBYTES && opslimit >= qint64(crypto_pwhash_OPSLIMIT_MIN)
        && opslimit <= 16 && memlimit >= qint64(crypto_pwhash_MEMLIMIT_MIN) && memlimit <= (qint64(1) << 30);
}

std::optional<SealKey> SealKey::derive(const QString& password, const KdfParams& params)
{
    SealKey key;
    QByteArray secret = password.toUtf8();
    const int rc = crypto_pwhash(key.m_bytes.data(), key.m_bytes.size(), secret.constData(),
        size_t(secret.size()), reinterpret_cast<const unsigned char*>(params.salt.constData()),
        (unsigned long long)params.opslimit, size_t(params.memlimit), crypto_pwhash_ALG_ARGON2ID13);
    wipeBytes(secret);
    if (rc != 0)
        return std::nullopt;
    return key;
}

std::optional<SealKey> SealKey::fromSecret(const QByteArray& secret)
{
    if (secret.size() != qsizetype(kBytes))
        return std::nullopt;
    SealKey key;
    std::copy(secret.cbegin(), secret.cend(), key.m_bytes.begin());
    return key;
}

QByteArray SealKey::seal(const QByteArray& plain, const QByteArray& ad) const
{
    // The nonce leads, then the ciphertext with its tag: 10 plain bytes give 24 + 10 + 16 = 50. A
    // new random nonce per call makes equal texts seal to different bytes.
    QByteArray out(qsizetype(kNonceBytes + size_t(plain.size()) + kMacBytes), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &len,
        reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nullptr, nonce,
        m_bytes.data());
    return out;
}

std::optional<QByteArray> SealKey::unseal(const QByteArray& sealed, const QByteArray& ad) const
{
    // Must precede the unsigned subtraction below, which would wrap round for 39 bytes. Exactly 40
    // bytes can be valid: a sealed empty value.
    if (size_t(sealed.size()) < kNonceBytes + kMacBytes)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(qsizetype(size_t(sealed.size()) - kNonceBytes - kMacBytes), '\0');
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &len,
            nullptr, nonce + kNonceBytes, size_t(sealed.size()) - kNonceBytes,
            reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nonce, m_bytes.data())
        != 0)
        return std::nullopt;
    return plain;
}

QByteArray SealKey::check() const
{
    return seal(kCheckText, kCheckAd);
}

bool SealKey::opens(const QByteArray& check) const
{
    const std::optional<QByteArray> plain = unseal(check, kCheckAd);
    return plain && *plain == kCheckText;
}

void SealKey::wipe()
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

bool sealingReady()
{
    // sodium_init() returns 1 when it has already run, so repeated calls still succeed.
    return sodium_init() >= 0;
}

QByteArray randomSecret()
{
    QByteArray secret(qsizetype(SealKey::kBytes), '\0');
    randombytes_buf(secret.data(), size_t(secret.size()));
    return secret;
}

void wipeBytes(QByteArray& secret)
{
    // The caller should hold the only reference: data() detaches a shared buffer, and the zeros
    // would then land in the new copy.
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()));
}
