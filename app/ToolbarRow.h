#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The toolbar row Pnl5. The buttons of the learner, login, auto-switch and
// page-analysis operations are found by object name by the classes that own
// those operations; this row only lays them out.
class ToolbarRow : public QFrame {
    Q_OBJECT
public:
    explicit ToolbarRow(QWidget* parent = nullptr);

    void setUserName(const QString& name);
    QString userName() const;
    void toggleAnalysisButton();

signals:
    void userLabelClicked(); // "当前学员：" or lbl_username
    void helpRequested();
    void makerPageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& caption);
    void addUserLabels();

    QLabel* m_caption = nullptr;
    QLabel* m_user = nullptr;
    QPushButton* m_analysis = nullptr;
};
