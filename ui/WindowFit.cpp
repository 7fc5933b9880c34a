#include "ui/WindowFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool isOrdinaryWindow(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// The window manager's frame is known only once a window is on screen: before
// its first show, its parent's frame is the best guess of what it will get.
QMargins frameOf(const QWidget* window)
{
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (const QWindow* handle = w->windowHandle()) {
            const QMargins margins = handle->frameMargins();
            if (!margins.isNull())
                return margins;
        }
    }
    return {};
}

int clampedStart(int start, int length, int areaStart, int areaLength)
{
    return std::clamp(start, areaStart, areaStart + std::max(0, areaLength - length));
}

} // namespace

void WindowFit::install()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<WindowFit*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WindowFit(app));
}

QRect WindowFit::availableArea(const QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    const QScreen* screen = parent ? parent->window()->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void WindowFit::fit(QWidget* window)
{
    const QRect area = availableArea(window);
    if (area.isEmpty() || window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QMargins frame = frameOf(window);
    const QSize room = area.marginsRemoved(frame).size();
    if (!room.isEmpty() && window->size() != window->size().boundedTo(room))
        window->resize(window->size().boundedTo(room));
    // QDialog centres itself on its parent at its show, inside the screen.
    const QWidget* parent = window->parentWidget();
    if (qobject_cast<QDialog*>(window) || !parent || window->testAttribute(Qt::WA_Moved))
        return;
    QRect placed(QPoint(), window->size().grownBy(frame));
    placed.moveCenter(parent->window()->frameGeometry().center());
    window->move(clampedStart(placed.left(), placed.width(), area.left(), area.width()),
        clampedStart(placed.top(), placed.height(), area.top(), area.height()));
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event)
{
    // A spontaneous show is the window coming back from the taskbar: it keeps its place.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isOrdinaryWindow(widget))
            fit(widget);
    }
    return false;
}
