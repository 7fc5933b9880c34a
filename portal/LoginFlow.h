#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

struct AppContext;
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

private:
    AppContext& m_ctx;
    Shell& m_shell;
};
