#pragma once

#include "core/LogText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>
#include <QWebEnginePage>

#include <optional>

class TabHost;

// Engine policy of one tab: new windows go to the tab host, page dialogs to
// the program's own page-dialog windows, a page may not close the active tab,
// and a tab whose renderer dies is reloaded.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, TabHost& tabs, QObject* parent = nullptr);

    // The engine's own leave-page text, as javaScriptConfirm receives it.
    static QString leavePageText();

    // Page calls whose answer has not come yet: a tab replaced in the middle
    // of one (a click that opens the next window) is destroyed only after it.
    void beginCall() { ++m_pendingCalls; }
    void endCall();
    int pendingCalls() const { return m_pendingCalls; }
    // The secret that the page agents' frame requests carry: random per page,
    // known only to the agents' application world.
    QString agentKey() const { return m_agentKey; }
    // The late answer of call `id` if it has come (once: it is taken).
    // Answers come as console messages, possibly before the call's own
    // answer; the last few are kept until their call asks.
    std::optional<QVariant> takeLateAnswer(qint64 id);

    // Page dialogs whose nested loop is still on the stack.
    int openDialogs() const { return m_openDialogs; }
    // Ends this page's open dialogs as refused (its tab is gone).
    void dismissDialogs() { emit dialogsDismissed(); }

    // The engine's reason why the last load of this page failed for a network
    // cause (a name not resolved, a refused or timed-out connection, a port the
    // engine refuses), with the host it was for; empty after a load that did
    // not fail that way.
    LogText networkFailure() const { return m_networkFailure; }
    // The last load failed because its host name resolves to nothing.
    bool hostNotFound() const { return m_hostNotFound; }

    // The certificate the engine refused on this page's last load, and what
    // the user's trust list says of it; empty after a load without one.
    struct CertificateFailure {
        QString host;
        QString fingerprint;
        QString issuer;
        QDateTime validFrom;
        QDateTime validUntil;
        // The engine's reason, in its words.
        QString reason;
        // What the trust list holds for this host when it holds another certificate.
        QStringList remembered;
        bool isEmpty() const { return host.isEmpty(); }
    };
    CertificateFailure certificateFailure() const { return m_certificateFailure; }

signals:
    void callsSettled();
    // The answer of call `id` that went through a frame of another origin and
    // came after the call itself had returned.
    void lateAnswer(qint64 id, const QVariant& envelope);
    void dialogsDismissed();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
        QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
        const QString& sourceID) override;

private:
    class DialogScope;
    void installAgent();
    void onWindowCloseRequested();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onCertificateError(const QWebEngineCertificateError& error);
    void onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);
    QWidget* dialogOwner() const;
    QString tabName() const;

    TabHost& m_tabs;
    // A page that kills its renderer on every load must not keep the tab in a
    // crash-reload loop: reloads stop after a few crashes in a short time.
    QElapsedTimer m_crashWindow;
    int m_crashesInWindow = 0;
    int m_pendingCalls = 0;
    LogText m_networkFailure;
    bool m_hostNotFound = false;
    CertificateFailure m_certificateFailure;
    int m_openDialogs = 0;
    QString m_agentKey;
    // Starts the console messages that carry late answers; only the top
    // document's application world knows it.
    QString m_answerKey;
    QList<std::pair<qint64, QVariant>> m_lateAnswers;
};
