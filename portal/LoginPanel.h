#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>

struct AppContext;
class LoginFlow;
class Shell;
class QComboBox;
class QLabel;
class QPushButton;

// The one-key-login panel Pnl_oneLog: a yellow strip over the browser area,
// under the 一键登陆 button, from which a stored learner is logged in.
class LoginPanel : public QFrame {
    Q_OBJECT
public:
    LoginPanel(AppContext& ctx, Shell& shell, LoginFlow& flow, QWidget* parent);

    // Fills cbb_userlist in 编号 order and shows the panel; false when it stays hidden.
    QCoro::Task<bool> Btn_onelogClick();
    // Logs in the learner selected in cbb_userlist; the login's result.
    QCoro::Task<bool> btn_logClick();
    void btn_closeOneLogClick();

    // A scripted login: opens the panel, picks `name` and presses 登陆.
    QCoro::Task<bool> loginByName(QString name);

private:
    void buildLayout();
    void placeUnderButton();
    void finishLogin();

    AppContext& m_ctx;
    Shell& m_shell;
    LoginFlow& m_flow;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QComboBox* m_users = nullptr;
    QPushButton* m_login = nullptr;
};
