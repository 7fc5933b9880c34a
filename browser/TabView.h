#pragma once

#include <QWebEngineView>

// The view of one tab. While kept visible (a study mode runs) its page counts
// as visible whatever happens to the widget: a tab not on show, a minimised or
// hidden window, a run without a screen. Players that credit only visible
// time, or pause when their page is hidden, then never see it hidden. Not
// kept, the page is hidden and shown with the widget, as in any browser.
class TabView : public QWebEngineView {
    Q_OBJECT
public:
    explicit TabView(QWidget* parent = nullptr);

    void setKeptVisible(bool kept);
    bool keptVisible() const { return m_kept; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void reassertVisible();

    bool m_kept = false;
};
