#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

struct AppContext;
struct Learner;
class Shell;

// One-key login, the login-form test, the logged-in user and re-login.
class LoginFlow : public QObject {
    Q_OBJECT
public:
    LoginFlow(AppContext& ctx, Shell& shell, QObject* parent = nullptr);

    // Logs learner `username` in in tab 0; on success curLearner = username.
    QCoro::Task<bool> OneKeyLog(QString username);
    // Fills and submits the login form of tab 0: 0 done, 1 no form fields, 7 form still shown.
    QCoro::Task<int> D_oneKegLog(QString learnerName, QString account, QString password, QString portalName);
    // True when tab 0 shows the portal's login form.
    QCoro::Task<bool> CheckReLog();
    // Reads the logged-in user's name from tab 0 into the label and tray hint.
    QCoro::Task<bool> getcurruser();
    // Logs curLearner in again; in mode 2 re-enters the special class. Throws
    // std::runtime_error in mode 2 when the class opened no second tab.
    QCoro::Task<bool> ReLogin();

    // For the window's load hook: runs getcurruser detached. Calls that arrive
    // while one runs are folded into one more run afterwards, never stacked.
    void refreshCurrentUser();

    // The portal's name in message 1-1.
    static QString portalName();
    // The stored login address as it is compared and navigated to:
    // ASCII letters lower-cased, then trimmed.
    static QString loginAddress(const QString& stored);

private:
    enum LoginCode { kPageFailed = -1, kDone = 0, kNoFields = 1, kFormStillShown = 7 };

    QCoro::Task<int> loginSequence(QString learnerName, QString address, QString account, QString password);
    QCoro::Task<bool> openLoginPage(QString address);
    QCoro::Task<bool> tab0HasDocument();
    QCoro::Task<> reenterSpecialClass();
    QCoro::Task<> takeSecondTabIntoFirst();
    QCoro::Task<> announcedWait(QString prefix, int base);
    QCoro::Task<> currentUserLoop();
    bool readLearner(const QString& name, Learner& out);

    AppContext& m_ctx;
    Shell& m_shell;
    bool m_tab0LoadFailed = false;
    bool m_userRunning = false;
    bool m_userAgain = false;
};
