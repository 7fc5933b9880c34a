#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The toolbar row Pnl5: each button says what the user asked for; the
// application connects the requests to the operations.
class ToolbarRow : public QFrame {
    Q_OBJECT
public:
    explicit ToolbarRow(QWidget* parent = nullptr);

    void setUserName(const QString& name);
    QString userName() const;
    void toggleAnalysisButton();
    // "有新软件" on the maker's-page button: the maker published a newer version.
    void showNewVersionHint();
    // Where the one-key-login panel opens.
    QWidget* loginButton() const;

signals:
    void learnersRequested();
    void loginRequested();
    void unfinishedCoursesRequested();   // 自动换课1
    void specialClassRequested();        // 自动换课2
    void userLabelClicked(); // "当前学员：" or lbl_username
    void helpRequested();
    void makerPageRequested();
    void pageAnalysisRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& caption);
    void addUserLabels();

    QLabel* m_caption = nullptr;
    QLabel* m_user = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_maker = nullptr;
    QPushButton* m_analysis = nullptr;
};
