#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Every window and dialog opens inside the available area of its screen
// (its parent's, when it has one) and centred on its parent. One filter on
// the application does it at each show, so that the dialogs of the layers
// below need no code of their own and a new one cannot forget it.
class WindowFit : public QObject {
    Q_OBJECT
public:
    // Once per application; a second call changes nothing.
    static void install();

    // The screen area `window` has to fit in.
    static QRect availableArea(const QWidget* window);
    // Bounds the window's size, frame included, to that area and centres it
    // on its parent; a dialog is centred by Qt itself, and a window placed
    // by its own code stays where it was put.
    static void fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
