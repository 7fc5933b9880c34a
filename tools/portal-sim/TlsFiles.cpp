/*
 * Settles whether the HTTPS certificate and key are used as they stand or have to be made.
 * ensure() looks for both files first, then builds a P-256 key and a certificate signed with that
 * same key in memory, and writes them through writePem as its last step, the key before the
 * certificate. An empty result means success, anything else is the message for the user.
 */
#include "TlsFiles.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

template <typename T> using Owned = std::unique_ptr<T, void (*)(T*)>;

// Mode "wx" refuses a file that already exists, so nothing is overwritten. fclose counts as well,
// since buffered data may fail to reach the disk only there.
bool writePem(const QString& path, const std::function<int(FILE*)>& write)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wx");
    if (!f)
        return false;
    const bool ok = write(f) == 1;
    return std::fclose(f) == 0 && ok;
}

} // namespace

QString TlsFiles::ensure() const
{
    const bool haveCertificate = QFile::exists(certificate);
    const bool haveKey = QFile::exists(key);
    if (haveCertificate && haveKey)
        return {};
    if (haveCertificate || haveKey)
        return QStringLiteral("%1 is there but %2 is not: give both or neither")
            .arg(haveCertificate ? certificate : key, haveCertificate ? key : certificate);

    Owned<EVP_PKEY> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Owned<X509> cert(X509_new(), X509_free);
    if (!pkey || !cert)
        return QStringLiteral("cannot make a key");
    // The field counts from zero: 2 means X.509 version 3, which the extension below needs.
    X509_set_version(cert.get(), 2);
    // A new serial each time: the engine takes two certificates of one issuer
    // with the same serial for a forgery.
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Keeps the number below 2^63, so its DER form needs no leading zero byte.
    serial[0] &= 0x7f;
    Owned<BIGNUM> number(BN_bin2bn(serial, sizeof serial, nullptr), BN_free);
    BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get()));
    constexpr long kDay = 24 * 3600;
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), expired ? -30 * kDay : -kDay);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), expired ? -kDay : 365 * kDay);
    X509_set_pubkey(cert.get(), pkey.get());
    // This is the certificate's own name object, so the entries land in the certificate directly
    // and there is nothing to free.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("veltrano-sim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    Owned<X509_EXTENSION> names(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"),
        X509_EXTENSION_free);
    // Signing comes last because the signature covers every field set above.
    if (!names || !X509_add_ext(cert.get(), names.get(), -1)
        || !X509_sign(cert.get(), pkey.get(), EVP_sha256()))
        return QStringLiteral("cannot make the certificate");
    if (!writePem(key, [&](FILE* f) {
            return PEM_write_PrivateKey(f, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }))
        return QStringLiteral("cannot write %1").arg(key);
    if (!writePem(certificate, [&](FILE* f) { return PEM_write_X509(f, cert.get()); }))
        return QStringLiteral("cannot write %1").arg(certificate);
    return {};
}
