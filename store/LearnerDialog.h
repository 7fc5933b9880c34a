#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include "store/LearnerStore.h"

class MinutesBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class Shell;
struct Settings;

// Tfrm_xygl, the learner dialog: add, change and delete the learners that
// one-key login can log in. Created once; only shown and hidden afterwards.
class LearnerDialog : public QDialog {
    Q_OBJECT
public:
    LearnerDialog(LearnerStore& store, const Settings& settings, Shell& shell, QWidget* parent = nullptr);

    // Shows the dialog modal to its parent without blocking the caller.
    void openDialog();

    QCoro::Task<> FormShow();
    QCoro::Task<> xzClick();
    QCoro::Task<> xg_ccxySelect();
    QCoro::Task<> xgClick();
    QCoro::Task<> sc_delClick();
    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAddPage(const QString& portalIndexUrl);
    QWidget* buildModifyPage();
    QWidget* buildDeletePage();
    QLineEdit* addField(QGridLayout* grid, int row, const QString& label, const QString& name,
        const QString& hint = {}, const QString& note = {});
    MinutesBox* addMinutes(QGridLayout* grid, int row, const QString& name, const QString& note = {});
    void connectHandlers();
    Learner readFields(
        QLineEdit* name, QLineEdit* url, QLineEdit* account, QLineEdit* password, MinutesBox* minutes) const;
    QCoro::Task<bool> refuseMissing(Learner learner, QStringList messages, QList<QWidget*> fields);
    QCoro::Task<> error(QString text, QWidget* focus = nullptr);
    QCoro::Task<> info(QString text);
    void clearModifyFields();

    LearnerStore& m_store;
    Shell& m_shell;
    QLineEdit* m_xzName = nullptr;
    QLineEdit* m_xzUrl = nullptr;
    QLineEdit* m_xzUser = nullptr;
    QLineEdit* m_xzPass = nullptr;
    MinutesBox* m_xzTime = nullptr;
    QComboBox* m_xgList = nullptr;
    QLineEdit* m_xgName = nullptr;
    QLineEdit* m_xgUrl = nullptr;
    QLineEdit* m_xgUser = nullptr;
    QLineEdit* m_xgPass = nullptr;
    MinutesBox* m_xgTime = nullptr;
    QComboBox* m_scList = nullptr;
};
