#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>

#include "browser/Workspace.h"
#include "core/CertificateTrust.h"

#include <QPointer>

class LearnerStore;
class LoginFlow;
class QComboBox;
class QLabel;
class QPushButton;

// The one-key-login panel Pnl_oneLog: a yellow strip over the browser area,
// under the 一键登陆 button, from which a stored learner is logged in.
class LoginPanel : public QFrame {
    Q_OBJECT
public:
    // The panel opens under `anchor` (the toolbar's one-key-login button), at
    // the top of the tabs.
    LoginPanel(Workspace workspace, LearnerStore& store, LoginFlow& flow, QWidget* anchor, QWidget* parent);

    // What the toolbar button does: showLearners, on its own.
    void start();
    // Fills cbb_userlist in 编号 order and shows the panel; false when it stays hidden.
    QCoro::Task<bool> showLearners();
    // Logs in the learner selected in cbb_userlist; true when the login succeeded.
    QCoro::Task<bool> loginChosenLearner();
    // Hides the panel and ends a pending page wait at once; the login itself runs on to its end.
    void dismiss();

    // A scripted login: opens the panel, picks `name` and presses 登陆.
    QCoro::Task<bool> loginByName(QString name);

signals:
    // The user wants the chosen learner to study in a window of its own.
    void newWindowRequested(const QString& name);
    // There is no learner to log in, and the user wants to add one.
    void learnersWanted();
    // The user wants the portal checked for the chosen learner (检查门户).
    void checkRequested(const QString& name);
    // The user trusted a refused certificate: the whole list as it now stands.
    void certificateTrusted(const CertificateTrust& trust);

private:
    void buildLayout();
    void placeUnderButton();
    void finishLogin();
    // Offers to trust the certificate tab 0 refused on its last load; true
    // when the user did (the tabs accept it from now on).
    QCoro::Task<bool> trustRefusedCertificate();

    Workspace m_ws;
    LearnerStore& m_store;
    LoginFlow& m_flow;
    QPointer<QWidget> m_anchor;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QComboBox* m_users = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_newWindow = nullptr;
    QPushButton* m_check = nullptr;
};
