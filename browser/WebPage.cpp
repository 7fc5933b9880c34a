#include "browser/WebPage.h"

#include "browser/PageDialogs.h"
#include "browser/PageScripts.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/CertificateTrust.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
constexpr int kCrashWindowMs = 60000;
constexpr int kMaxCrashReloads = 3;

// Failures of reaching the server, as opposed to a page that answered with an error status.
bool isNetworkDomain(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return true;
    default:
        return false;
    }
}
} // namespace

WebPage::WebPage(QWebEngineProfile* profile, TabHost& tabs, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_tabs(tabs)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // The portal opens its players with window.open and with scripted clicks.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The player's start link is clicked by the program, which the engine
    // does not take for a user's gesture: without this, a player that counts
    // its media's time would have every play() refused and credit nothing.
    settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    installAgent();
    connect(this, &QWebEnginePage::windowCloseRequested, this, &WebPage::onWindowCloseRequested);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::onRenderProcessTerminated);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::onLoadingChanged);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::onCertificateError);
}

void WebPage::onCertificateError(const QWebEngineCertificateError& error)
{
    // Only the certificate the user has seen, for the host they saw it on:
    // everything else the engine refuses stays refused.
    QWebEngineCertificateError e = error;
    const QSslCertificate leaf = e.certificateChain().value(0);
    const QString host = CertificateTrust::hostOf(e.url());
    const QString fingerprint = leaf.isNull()
        ? QString()
        : CertificateTrust::normalized(QString::fromLatin1(leaf.digest(QCryptographicHash::Sha256).toHex()));
    const CertificateTrust& trust = m_tabs.certificateTrust();
    const CertificateTrust::Verdict verdict = trust.judge(host, fingerprint);
    if (verdict == CertificateTrust::Verdict::Trusted && e.isOverridable()) {
        AppLog::instance().note(this,
            QStringLiteral("the certificate of %1 is not valid (%2) but trusted by the "
                           "settings: %3")
                .arg(host, e.description(), fingerprint));
        e.acceptCertificate();
        return;
    }
    e.rejectCertificate();
    // A frame or a picture of another host has its own certificate: what the
    // user is told of is the one of the page they asked for.
    if (!m_certificateFailure.isEmpty())
        return;
    m_certificateFailure.host = host;
    m_certificateFailure.fingerprint = fingerprint;
    m_certificateFailure.issuer = leaf.issuerDisplayName();
    m_certificateFailure.validFrom = leaf.effectiveDate();
    m_certificateFailure.validUntil = leaf.expiryDate();
    m_certificateFailure.reason = e.description();
    if (verdict == CertificateTrust::Verdict::Changed)
        m_certificateFailure.remembered = trust.fingerprintsFor(host);
    AppLog::instance().note(this,
        QStringLiteral("refused the certificate of %1: %2; SHA-256 %3%4")
            .arg(host, e.description(), fingerprint,
                verdict == CertificateTrust::Verdict::Changed
                    ? QStringLiteral("; the settings trust %1 for this host")
                          .arg(m_certificateFailure.remembered.join(QStringLiteral(", ")))
                    : QString()));
}

void WebPage::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // The engine's own error page loads after the failure it explains.
        if (!info.isErrorPage()) {
            m_networkFailure = LogText();
            m_hostNotFound = false;
            m_certificateFailure = CertificateFailure();
        }
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (!info.isErrorPage())
            m_certificateFailure = CertificateFailure();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorDomain() != QWebEngineLoadingInfo::CertificateErrorDomain)
            m_certificateFailure = CertificateFailure();
        if (isNetworkDomain(info.errorDomain())) {
            // The engine's reason is its own text; the words around it are ours to translate.
            m_networkFailure = LogText::composed(
                QT_TRANSLATE_NOOP("Log", "%1，主机 %2"), info.errorString(), info.url().authority());
            // The engine's ERR_NAME_NOT_RESOLVED and ERR_NAME_RESOLUTION_FAILED.
            m_hostNotFound = info.errorCode() == -105 || info.errorCode() == -137;
            AppLog::instance().note(this,
                QStringLiteral("loading %1 failed: %2 (error %3)")
                    .arg(info.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), info.errorString())
                    .arg(info.errorCode()));
        }
        break;
    default:
        break;
    }
}

QString WebPage::leavePageText()
{
    return QCoreApplication::translate("QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

namespace {
QString randomKey()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}
} // namespace

void WebPage::installAgent()
{
    m_agentKey = randomKey();
    m_answerKey = randomKey();

    QWebEngineScript late;
    late.setName(QStringLiteral("kovrel-late-answers"));
    late.setSourceCode(PageScripts::lateAnswersSource(m_answerKey));
    late.setWorldId(QWebEngineScript::ApplicationWorld);
    late.setInjectionPoint(QWebEngineScript::DocumentCreation);
    late.setRunsOnSubFrames(false);
    scripts().insert(late);

    QWebEngineScript agent;
    agent.setName(QStringLiteral("kovrel-agent"));
    agent.setSourceCode(PageScripts::agentSource(m_agentKey));
    agent.setWorldId(QWebEngineScript::ApplicationWorld);
    agent.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Every frame has its own agent: a frame of another origin is read by its
    // agent on the top document's request.
    agent.setRunsOnSubFrames(true);
    scripts().insert(agent);
}

void WebPage::endCall()
{
    if (m_pendingCalls > 0 && --m_pendingCalls == 0)
        emit callsSettled();
}

QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    // A page already taken out of the tabs (waiting for its last answers) opens nothing.
    if (m_tabs.indexOfPage(this) < 0)
        return nullptr;
    return m_tabs.replaceSecondTab();
}

// A dialog counts as a pending call: the engine's callback is on the stack
// until it is answered, so the page must not be destroyed before.
class WebPage::DialogScope {
public:
    explicit DialogScope(WebPage& page)
        : m_page(page)
    {
        ++m_page.m_openDialogs;
        m_page.beginCall();
    }
    ~DialogScope()
    {
        --m_page.m_openDialogs;
        m_page.endCall();
    }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

private:
    WebPage& m_page;
};

void WebPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    const DialogScope scope(*this);
    PageDialogs::alert(*this, dialogOwner(), msg);
}

bool WebPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    const DialogScope scope(*this);
    if (msg == leavePageText())
        return PageDialogs::leavePage(*this, dialogOwner());
    return PageDialogs::confirm(*this, dialogOwner(), msg);
}

bool WebPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue, QString* result)
{
    const DialogScope scope(*this);
    return PageDialogs::prompt(*this, dialogOwner(), msg, defaultValue, result);
}

void WebPage::onWindowCloseRequested()
{
    const int index = m_tabs.indexOfPage(this);
    // Tab 0 is never closed, and a page in the active tab cannot close its browser.
    if (index == 0 || index == m_tabs.currentIndex()) {
        AppLog::instance().note(
            this, QStringLiteral("%1: the page asked to close its window; ignored").arg(tabName()));
        return;
    }
    if (index == 1)
        m_tabs.closeSecondTab();
}

void WebPage::onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode)
{
    const QString statusName
        = QString::fromLatin1(QMetaEnum::fromType<RenderProcessTerminationStatus>().valueToKey(int(status)));
    if (!m_crashWindow.isValid() || m_crashWindow.elapsed() > kCrashWindowMs) {
        m_crashWindow.start();
        m_crashesInWindow = 0;
    }
    if (++m_crashesInWindow > kMaxCrashReloads) {
        AppLog::instance().note(this,
            QStringLiteral("%1: renderer process ended (%2, exit code %3) again; not reloading")
                .arg(tabName(), statusName)
                .arg(exitCode));
        return;
    }
    AppLog::instance().note(this,
        QStringLiteral("%1: renderer process ended (%2, exit code %3); reloading")
            .arg(tabName(), statusName)
            .arg(exitCode));
    // The engine is still inside its termination handling; reload once it is done.
    QTimer::singleShot(0, this, [this] { triggerAction(QWebEnginePage::Reload); });
}

QWidget* WebPage::dialogOwner() const
{
    QWebEngineView* v = QWebEngineView::forPage(this);
    return v ? v->window() : nullptr;
}

QString WebPage::tabName() const
{
    return QStringLiteral("tab %1").arg(m_tabs.indexOfPage(this));
}

void WebPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID)
{
    if (m_answerKey.isEmpty() || !message.startsWith(m_answerKey)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
        return;
    }
    // The key, the call's id, a space, the answer's envelope as JSON.
    const QStringView rest = QStringView(message).mid(m_answerKey.size());
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    bool isId = false;
    const qint64 id = rest.left(space).toLongLong(&isId);
    if (space <= 0 || !isId)
        return;
    const QVariant envelope = QJsonDocument::fromJson(rest.mid(space + 1).toUtf8()).toVariant();
    // Kept for a call that asks after it came; a call that gave up never
    // asks, so only the newest few stay.
    constexpr qsizetype kKeptAnswers = 32;
    m_lateAnswers.append({ id, envelope });
    if (m_lateAnswers.size() > kKeptAnswers)
        m_lateAnswers.removeFirst();
    emit lateAnswer(id, envelope);
}

std::optional<QVariant> WebPage::takeLateAnswer(qint64 id)
{
    for (qsizetype i = 0; i < m_lateAnswers.size(); ++i) {
        if (m_lateAnswers.at(i).first == id)
            return m_lateAnswers.takeAt(i).second;
    }
    return std::nullopt;
}
