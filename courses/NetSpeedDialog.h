#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include "courses/DialogAnswers.h"

class QComboBox;
class NetworkWait;

// Tfrm_TSForm: the warning before unattended study and the network-speed choice
// that lengthens every network wait. It has no title-bar buttons and only its
// one button closes it.
class NetSpeedDialog : public QDialog {
    Q_OBJECT
public:
    NetSpeedDialog(NetworkWait& waits, QWidget* parent = nullptr);

    // Shows the dialog (open(), awaited) or takes the scripted speed at once.
    QCoro::Task<> ask(DialogAnswers answers);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeChoice();
    void showCurrentChoice();

    NetworkWait& m_waits;
    QComboBox* m_speed;
};
