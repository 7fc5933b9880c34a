#pragma once

#include <QFrame>

class QKeySequence;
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
    // "最新软件" works only when a maker's page is configured; without one it
    // stays disabled and its tooltip says why.
    void setMakerPageAvailable(bool available);
    bool makerPageAvailable() const { return m_makerAvailable; }
    // Where the one-key-login panel opens.
    QWidget* loginButton() const;

signals:
    void learnersRequested();
    void loginRequested();
    void unfinishedCoursesRequested(); // 自动换课1
    void specialClassRequested(); // 自动换课2
    void userLabelClicked(); // "当前学员：" or lbl_username
    void helpRequested();
    void makerPageRequested();
    void pageAnalysisRequested();
    void settingsRequested();
    void reportRequested(); // 学习报告

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(
        const QString& name, const QString& caption, const QString& hint, const QKeySequence& key);
    void addUserLabels();

    QLabel* m_caption = nullptr;
    QLabel* m_user = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_maker = nullptr;
    QPushButton* m_analysis = nullptr;
    QString m_makerHint;
    bool m_makerAvailable = true;
};
