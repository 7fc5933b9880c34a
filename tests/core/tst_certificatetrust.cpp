/*
 * Checks how trusted certificates are read from text entries, judged against a host and
 * fingerprint, and kept in the settings file. An entry is a host, a blank and a fingerprint;
 * fromEntries() turns a list of them into a CertificateTrust and hands back the ones it could not
 * read. judge() then answers Trusted, Changed or Unknown for a host in the form that hostOf()
 * makes from a URL. The last test takes the same object through Settings and back.
 */
#include "core/CertificateTrust.h"
#include "core/Settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// 32 bytes in hex with colons between them, 95 characters in all.
const QString kA = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                                  "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
// Differs from kA in value but not in form. replace() changes its string in place, so it works on
// a copy.
const QString kB = QString(kA).replace(QLatin1String("AB"), QLatin1String("BA"));

} // namespace

// Lets a Verdict be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(CertificateTrust::Verdict)

class TestCertificateTrust : public QObject {
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<CertificateTrust::Verdict>("verdict");
        using V = CertificateTrust::Verdict;
        const QString host = QStringLiteral("portal.example:8443");
        QTest::newRow("nothing trusted") << QStringList() << host << kA << V::Unknown;
        QTest::newRow("this certificate, this host")
            << QStringList { host + ' ' + kA } << host << kA << V::Trusted;
        QTest::newRow("written in lower case, without colons")
            << QStringList { QStringLiteral("Portal.Example:8443 ") + QString(kA).remove(':').toLower() }
            << host << kA << V::Trusted;
        // The port is part of the host, so trust given for 8443 does not reach 9443.
        QTest::newRow("this certificate, another port")
            << QStringList { host + ' ' + kA } << QStringLiteral("portal.example:9443") << kA << V::Unknown;
        QTest::newRow("this certificate, another host")
            << QStringList { host + ' ' + kA } << QStringLiteral("other.example:8443") << kA << V::Unknown;
        // Changed needs an entry for the host with another fingerprint; a host with no entry at
        // all is Unknown.
        QTest::newRow("another certificate, this host")
            << QStringList { host + ' ' + kA } << host << kB << V::Changed;
        // 443 is dropped when the entry is read, so it matches a host that comes without a port.
        QTest::newRow("the usual port is no part of the host")
            << QStringList { QStringLiteral("portal.example:443 ") + kA } << QStringLiteral("portal.example")
            << kA << V::Trusted;
    }

    void judge()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, host);
        QFETCH(QString, fingerprint);
        QFETCH(CertificateTrust::Verdict, verdict);
        QStringList rejected;
        const CertificateTrust trust = CertificateTrust::fromEntries(entries, &rejected);
        // Checked first, since an entry that was not read would also lead to Unknown and could
        // hide behind that verdict.
        QVERIFY(rejected.isEmpty());
        QCOMPARE(trust.judge(host, fingerprint), verdict);
    }

    void entriesThatDoNotRead_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("a host alone") << QStringLiteral("portal.example");
        QTest::newRow("a fingerprint alone") << kA;
        // Cutting three characters takes off ":89" and leaves 31 bytes.
        QTest::newRow("a fingerprint one byte short")
            << QStringLiteral("portal.example ") + kA.left(kA.size() - 3);
        // Only the digits change, to "GB"; the length stays right, so the check of the digits is
        // what must reject it.
        QTest::newRow("not hex") << QStringLiteral("portal.example ") + QString(kA).replace('A', 'G');
        QTest::newRow("an address, not a host") << QStringLiteral("https://portal.example/ ") + kA;
    }

    // Left out and named, so that the settings can say which: none of them
    // trusts anything.
    void entriesThatDoNotRead()
    {
        QFETCH(QString, entry);
        QStringList rejected;
        // A good entry stands beside the bad one to show that one unreadable entry does not cost
        // the others.
        const CertificateTrust trust
            = CertificateTrust::fromEntries({ entry, QStringLiteral("good.example ") + kA }, &rejected);
        QCOMPARE(rejected, QStringList { entry });
        QCOMPARE(trust.entries(), QStringList { QStringLiteral("good.example ") + kA });
    }

    void hostOfAnAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        // The host comes out in lower case, without the path, and with a port only when that is
        // not 443.
        QTest::newRow("https, the usual port") << "https://Portal.Example/portal/index.action"
                                               << "portal.example";
        QTest::newRow("https, its own port") << "https://127.0.0.1:8443/x"
                                             << "127.0.0.1:8443";
        QTest::newRow("the usual port written") << "https://portal.example:443/"
                                                << "portal.example";
    }

    void hostOfAnAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QCOMPARE(CertificateTrust::hostOf(QUrl(url)), host);
    }

    // Kept in the settings file beside the rest, and read back the same;
    // an entry that does not read is a fallback the settings name.
    void keptInTheSettings()
    {
        QTemporaryDir dir;
        // The braces below close the file, and so flush it, before Settings reads it.
        const QString path = dir.filePath(QStringLiteral("kovrel.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A key of another section, to show that saving certificates leaves the rest of the
            // file alone.
            file.write("[study]\ngiveUpMinutes=12\n");
        }
        CertificateTrust trust;
        trust.add(QStringLiteral("127.0.0.1:8443"), kA);
        trust.add(QStringLiteral("portal.example"), kB);
        QVERIFY(Settings::saveTrustedCertificates(path, trust));
        Result<Settings> read = Settings::load(path);
        QVERIFY(read);
        QCOMPARE(read->trustedCertificates.entries(), trust.entries());
        QCOMPARE(read->giveUpMinutes, 12);
        QVERIFY(read->fallbacks.isEmpty());

        // Removal names both host and fingerprint, and the entry of the other host must survive
        // the next save.
        trust.remove({ QStringLiteral("127.0.0.1:8443"), kA });
        QVERIFY(Settings::saveTrustedCertificates(path, trust));
        read = Settings::load(path);
        QCOMPARE(read->trustedCertificates.entries(), QStringList { QStringLiteral("portal.example ") + kB });

        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("portal/trustedCertificates"), QStringLiteral("portal.example"));
        // QSettings writes late; without sync() the load below could still see the old value.
        ini.sync();
        read = Settings::load(path);
        QVERIFY(read->trustedCertificates.list().isEmpty());
        // The load still succeeds: the bad entry trusts nothing and is reported once, under its
        // key.
        QCOMPARE(read->fallbacks.size(), 1);
        QVERIFY(read->fallbacks.first().contains(QLatin1String("portal/trustedCertificates")));
    }
};

QTEST_GUILESS_MAIN(TestCertificateTrust)
#include "tst_certificatetrust.moc"
