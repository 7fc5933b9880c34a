// A portal behind a certificate the engine refuses: the login says so in
// words, with the certificate's host and fingerprint; only the certificate
// the user trusts, for its own host, is accepted.
#include "app/LearnerWindow.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/CertificateTrust.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "portal/LoginPanel.h"
#include "store/LearnerStore.h"
#include "support/AwaitTask.h"
#include "support/GuiTestMain.h"
#include "support/NamedChild.h"
#include "support/SimServer.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "ui/MainWindow.h"
#include "ui/StatusLine.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr double kScale = 0.1;
constexpr int kLoginTimeoutMs = 60000;

const QString kLoggedIn
    = QStringLiteral("登陆成功！请选择课程学习（或用自动换课功能学习）。"
                     "若网页中没有显示登陆成功，则检查一下“学员管理”的学员信息是否正确。");
const QString kUntrusted = QStringLiteral("网站证书不受信任");
const QString kChanged = QStringLiteral("网站证书与记住的不同");
const QString kNetFailed = QStringLiteral("网络出错");
const QString kOffer = QStringLiteral("只在确认这是您的学习网站时才信任此证书");
// Any fingerprint but the served certificate's: what a renewed or forged one replaced.
const QString kOtherFingerprint = CertificateTrust::normalized(QString(64, QLatin1Char('a')));

QByteArray scenario()
{
    return R"({"users":[{"account":"zhang","password":"secret","displayName":"张三",
               "courses":[{"name":"证书课","minutes":1,"progress":0}]}]})";
}

QString fingerprintOf(const QString& certificatePath)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath);
    if (certificates.isEmpty())
        return {};
    return CertificateTrust::normalized(
        QString::fromLatin1(certificates.first().digest(QCryptographicHash::Sha256).toHex()));
}

} // namespace

class TestCertificates : public QObject {
    Q_OBJECT

private slots:
    void loginBehindACertificate_data()
    {
        QTest::addColumn<bool>("expired");
        // What the settings trust before the login: nothing, this certificate
        // for this host, this certificate for another host, another
        // certificate for this host.
        QTest::addColumn<QString>("trusted");
        // The answer to the box that offers to trust the certificate.
        QTest::addColumn<bool>("trustInTheBox");
        QTest::addColumn<bool>("loggedIn");

        QTest::newRow("self-signed, refused") << false << "nothing" << false << false;
        QTest::newRow("self-signed, trusted in the box") << false << "nothing" << true << true;
        QTest::newRow("self-signed, trusted by fingerprint") << false << "this" << false << true;
        QTest::newRow("fingerprint trusted for another host") << false << "other host" << false << false;
        QTest::newRow("certificate changed") << false << "other certificate" << true << false;
        // The user decided: an expired certificate they trust is theirs to use.
        QTest::newRow("expired, trusted by fingerprint") << true << "this" << false << true;
    }

    void loginBehindACertificate()
    {
        QFETCH(bool, expired);
        QFETCH(QString, trusted);
        QFETCH(bool, trustInTheBox);
        QFETCH(bool, loggedIn);

        QTemporaryDir certificates;
        QVERIFY(certificates.isValid());
        QStringList tls { QStringLiteral("--tls-cert"), certificates.filePath(QStringLiteral("cert.pem")),
            QStringLiteral("--tls-key"), certificates.filePath(QStringLiteral("key.pem")) };
        if (expired)
            tls << QStringLiteral("--tls-expired");
        SimServer sim(scenario(), kScale, tls);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.baseUrl().startsWith(QLatin1String("https://")));
        const QString fingerprint = fingerprintOf(certificates.filePath(QStringLiteral("cert.pem")));
        QVERIFY(!fingerprint.isEmpty());

        TempStore data(QStringLiteral("about:blank"));
        QVERIFY(data.isValid());
        AppLog::instance().openFile(data.dataDir());
        Settings settings;
        settings.filePath = data.dataDir() + QStringLiteral("/kovrel.ini");
        settings.portalHost = sim.host();
        QStringList entries;
        if (trusted == QLatin1String("this"))
            entries << sim.host() + QLatin1Char(' ') + fingerprint;
        else if (trusted == QLatin1String("other host"))
            entries << QStringLiteral("localhost:%1 %2").arg(sim.port()).arg(fingerprint);
        else if (trusted == QLatin1String("other certificate"))
            entries << sim.host() + QLatin1Char(' ') + kOtherFingerprint;
        settings.trustedCertificates = CertificateTrust::fromEntries(entries);

        Learner learner;
        learner.name = QStringLiteral("证书学员");
        learner.url = sim.url(QStringLiteral("/portal/login.action"));
        learner.account = QStringLiteral("zhang");
        learner.password = QStringLiteral("secret");
        QCOMPARE(data.store().add(learner), StoreStatus::Ok);

        Clock clock(kScale);
        LearnerWindow window(settings, clock, data.store(), data.dataDir());
        MainWindow& w = window.window();
        QStringList boxes;
        w.setMessageAnswerer([&](const QString& text) -> std::optional<QMessageBox::StandardButton> {
            boxes << text;
            if (text.contains(kOffer))
                return trustInTheBox ? QMessageBox::Yes : QMessageBox::Cancel;
            return std::nullopt;
        });
        QSignalSpy loaded(&w.tabs(), &TabHost::loadFinished);
        w.resize(1100, 700);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);

        QTest::mouseClick(namedChild<QAbstractButton>(&w, "Btn_onelog"), Qt::LeftButton);
        LoginPanel& panel = window.loginPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), 10000);
        auto* list = namedChild<QComboBox>(&w, "cbb_userlist");
        list->setCurrentIndex(list->findText(learner.name));
        QTest::mouseClick(namedChild<QAbstractButton>(&w, "btn_log"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), kLoginTimeoutMs);

        const QString status = w.findChild<StatusLine*>()->text();
        const QString log = TestFiles::logOf(data.dataDir());
        const int logins = sim.user(QStringLiteral("zhang")).value(QStringLiteral("loginsOk")).toInt();
        const bool offered = !boxes.filter(kOffer).isEmpty();
        if (loggedIn) {
            QCOMPARE(status, kLoggedIn);
            QVERIFY(logins >= 1);
            // The course list behind the trusted certificate reads as any other.
            QCOMPARE(AwaitTask::await(w.tabs().load(
                         0, QUrl(sim.url(QStringLiteral("/portal/courses.action"))), int(30000 / kScale))),
                PageLoad::Loaded);
            const std::optional<QString> text = AwaitTask::await(w.page().pageText(0));
            QVERIFY(text && text->contains(QStringLiteral("证书课")));
        } else {
            QCOMPARE(logins, 0);
            QVERIFY2(status.contains(trusted == QLatin1String("other certificate") ? kChanged : kUntrusted),
                qPrintable(status));
            QVERIFY2(!status.contains(kNetFailed), qPrintable(status));
            QVERIFY2(status.contains(sim.host()) && status.contains(fingerprint), qPrintable(status));
            QVERIFY(log.contains(fingerprint));
            if (trusted == QLatin1String("other certificate"))
                QVERIFY2(status.contains(kOtherFingerprint), qPrintable(status));
        }
        // Offered only for a certificate the settings do not hold for this host.
        QCOMPARE(offered, trusted == QLatin1String("nothing") || trusted == QLatin1String("other host"));
        // What the box trusted is kept for the next start, for this host only.
        const Result<Settings> saved = Settings::load(settings.filePath);
        QVERIFY(saved);
        QCOMPARE(
            saved->trustedCertificates.judge(sim.host(), fingerprint) == CertificateTrust::Verdict::Trusted,
            trustInTheBox && offered);
    }
};

KOVREL_GUI_TEST_MAIN(TestCertificates)
#include "tst_certificates.moc"
