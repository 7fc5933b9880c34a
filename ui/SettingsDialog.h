#pragma once

#include "core/LogText.h"
#include "core/Settings.h"

#include <QCoro/QCoroTask>
#include <QDialog>

class LearnerStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Shell;

// "设置": the settings users change, checked and written to the settings file
// the program reads (--config honoured). The study and notice settings take
// effect at once through settingsSaved(); the addresses at the next start,
// which the dialog says. It also shows what seals the learner passwords and moves them
// to a key in the desktop keyring.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(QString settingsFile, LearnerStore& store, Shell& shell, QWidget* parent = nullptr);

    // Fills the fields from the file (not from this run's command line) and
    // shows the dialog modal to its parent without blocking the caller.
    void openDialog();

    QCoro::Task<> save();
    QCoro::Task<> moveKeyToKeyring();

    void setKeyringTimeoutMs(int ms) { m_keyringTimeoutMs = ms; }

signals:
    // The values just written, as a run started now would read them.
    void settingsSaved(const Settings& settings);

private:
    QLineEdit* addField(
        class QGridLayout* grid, int row, const QString& label, const QString& name, const QString& hint);
    void showKeyKind();
    QCoro::Task<bool> refuse(LogText text, QWidget* field);

    QString m_file;
    LearnerStore& m_store;
    Shell& m_shell;
    Settings m_shown; // what the fields were filled with
    int m_keyringTimeoutMs;
    QLineEdit* m_portalHost = nullptr;
    QLineEdit* m_makerPage = nullptr;
    QLineEdit* m_updateHost = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_giveUpMinutes = nullptr;
    QCheckBox* m_quickSwitch = nullptr;
    QCheckBox* m_answerQuestions = nullptr;
    QLineEdit* m_presenceButtons = nullptr;
    QListWidget* m_trustedCertificates = nullptr;
    QPushButton* m_removeCertificate = nullptr;
    QCheckBox* m_notifyRunEnded = nullptr;
    QCheckBox* m_notifyCourseFinished = nullptr;
    QCheckBox* m_notifyReloginFailed = nullptr;
    QCheckBox* m_notifyPortalAway = nullptr;
    QLineEdit* m_portalAwayMinutes = nullptr;
    QLabel* m_keyKind = nullptr;
    QPushButton* m_toKeyring = nullptr;
    QPushButton* m_save = nullptr;
};
