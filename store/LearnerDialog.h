#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include "core/LogText.h"
#include "store/LearnerStore.h"

class MinutesBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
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

    // Fills both learner lists from the store and shows the first learner's fields.
    QCoro::Task<> reloadLearners();
    QCoro::Task<> addLearner();
    // The learner chosen in the change page's list into its fields.
    QCoro::Task<> showChosenLearner();
    QCoro::Task<> saveChangedLearner();
    QCoro::Task<> removeChosenLearner();

signals:
    // The user wants a stored learner to study in a window of its own.
    void newWindowRequested(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The notes beside the fields wrap where the screen is too narrow for the dialog.
    void fitSideNotes();
    QLabel* sideNote(const QString& text, QWidget* page);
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
    QCoro::Task<> error(LogText text, QWidget* focus = nullptr);
    QCoro::Task<> info(LogText text);
    void clearModifyFields();
    void focusFirstField();
    void showKeyWarning();

    LearnerStore& m_store;
    Shell& m_shell;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_addName = nullptr;
    QLineEdit* m_addUrl = nullptr;
    QLineEdit* m_addAccount = nullptr;
    QLineEdit* m_addPassword = nullptr;
    MinutesBox* m_addMinutes = nullptr;
    QComboBox* m_editList = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editUrl = nullptr;
    QLineEdit* m_editAccount = nullptr;
    QLineEdit* m_editPassword = nullptr;
    MinutesBox* m_editMinutes = nullptr;
    QComboBox* m_removeList = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_newWindowButton = nullptr;
    QLabel* m_keyWarning = nullptr;
    QList<QLabel*> m_sideNotes; // the notes beside the fields
};
