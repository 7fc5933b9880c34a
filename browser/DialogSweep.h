#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Clock;
class QAbstractButton;
class QTimer;
class QWidget;

// Answers the page dialogs that hold up an unattended run: every 1.5 s
// (nominal) the top-level windows owned by the main window are searched for
// an accepting button, which is clicked. Nothing is remembered between sweeps.
class DialogSweep : public QObject {
    Q_OBJECT
public:
    // Starts `QDTimer`; it runs until the main window goes.
    DialogSweep(QWidget* mainWindow, const Clock& clock);

    QTimer* timer() const { return m_timer; }

    // One sweep over all top-level windows.
    void sweep();

    // The first descendant of `parent` (depth first, in creation order) whose
    // class name and text contain the given texts, ASCII letters compared upper-cased.
    static QAbstractButton* findDescendantButton(
        QWidget* parent, const QString& className, const QString& title);

private:
    bool ownedByMain(const QPointer<QWidget>& window) const;
    void applyRule(const QPointer<QWidget>& window, int rule);

    QPointer<QWidget> m_main;
    QTimer* m_timer;
};
