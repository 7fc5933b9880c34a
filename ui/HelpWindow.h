#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

// The help page in a window of the program's own, for desktops where no
// browser is registered to open it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showPage(const QUrl& page);
    QUrl page() const;

private:
    QWebEngineView* m_view = nullptr;
};
