#pragma once

// How portal calls fail: a login answers a LoginOutcome, one value per message
// the user is shown; the PageError of a page call is caught here and becomes
// one of those outcomes (or false, nullopt), never reaching the layers above.

#include "browser/WebPage.h"
#include "browser/Workspace.h"
#include "core/LogText.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class LearnerStore;

enum class LoginOutcome {
    LoggedIn,
    NoLearner, // the learner could not be read from the store
    PageFailed, // the login page did not open
    NoLoginFields, // the page has no login form to fill (message 1-1)
    FormStillShown, // the form came back after the submit (message 1-7)
    NoUserShown, // the page after the submit shows neither the form nor a logged-in user (1-8)
};

// One-key login, the login-form test, the logged-in user and re-login, all in tab 0.
class LoginFlow : public QObject {
    Q_OBJECT
public:
    // A login, a re-login or the reading of the current user is under way:
    // its coroutine still holds this object (and the window's tabs).
    bool busy() const { return m_sequences > 0 || m_userRunning; }
    LoginFlow(Workspace workspace, LearnerStore& store, QObject* parent = nullptr);

    // Logs learner `name` in; on success it becomes the current learner.
    QCoro::Task<LoginOutcome> login(QString name);
    // Logs the current learner in again; after a login that reached the form
    // it waits for the portal's landing page.
    QCoro::Task<LoginOutcome> relogin();
    // Fills and submits the login form of tab 0, then tests whether it went away.
    QCoro::Task<LoginOutcome> fillLoginForm(QString learnerName, QString account, QString password);
    // True when tab 0 shows the portal's login form.
    QCoro::Task<bool> isLoggedOut();
    // Reads the logged-in user's name from tab 0 into the label and tray hint.
    QCoro::Task<bool> readCurrentUser();

    // For every finished page load: runs readCurrentUser on its own. Calls that
    // arrive while one runs are folded into one more run afterwards, never stacked.
    void refreshCurrentUser();

    // The learner of the last successful login.
    QString currentLearner() const { return m_currentLearner; }
    // That learner's 每科学习时间 as read for the login; 0 without a learner.
    int currentLearnerMinutes() const { return m_currentMinutes; }
    // That learner's login address as stored, in its compared form; empty
    // when there is no such learner or the store cannot be read.
    QString currentLearnerAddress() const;
    // The login address the last login went to, in its compared form; empty
    // when it read no learner.
    QString openedAddress() const { return m_openedAddress; }

    // True for the text of a logged-in portal page: its log-out link and greeting.
    static bool showsUserGreeting(const QString& pageText);
    // The user's name in a logged-in page's greeting, untrimmed; empty without one.
    static QString greetedName(const QString& pageText);
    // True for the text of the portal's login form (CheckReLog's test).
    static bool showsLoginForm(const QString& pageText);

    // The portal's name in message 1-1.
    static QString portalName();
    // The stored login address as it is compared and navigated to:
    // ASCII letters lower-cased, then trimmed.
    static QString loginAddress(const QString& stored);
    // Why a page's certificate was refused, with its host and fingerprint
    // (and the remembered one, when the certificate changed).
    static LogText certificateText(const WebPage::CertificateFailure& refused);

signals:
    // A login of `learner` succeeded (not a re-login).
    void loggedIn(const QString& learner);
    // A re-login of the current learner ended: LoggedIn or why not.
    void reloginEnded(LoginOutcome outcome);
    // A login, re-login or look at the logged-in user ended (emitted as its
    // frame unwinds: receivers only take note).
    void settled();

private:
    QCoro::Task<LoginOutcome> loginSequence(QString learnerName);
    QCoro::Task<bool> openLoginPage(QString address);
    LogText networkFailedText() const;
    QCoro::Task<bool> tab0HasDocument();
    QCoro::Task<bool> showsLoggedInUser();
    // Tab 0's text; a page that does not answer is logged under `context` and gives nullopt.
    QCoro::Task<std::optional<QString>> tab0Text(QString context);
    QCoro::Task<> currentUserLoop();

    Workspace m_ws;
    LearnerStore& m_store;
    QString m_currentLearner;
    QString m_openedAddress;
    int m_currentMinutes = 0;
    int m_readMinutes = 0; // of the learner the running login sequence read
    bool m_userRunning = false;
    int m_sequences = 0; // login sequences under way (a login and a re-login may overlap)
    bool m_userAgain = false;
};
