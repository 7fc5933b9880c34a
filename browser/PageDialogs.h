#pragma once

#include <QString>

class QWidget;
class WebPage;

// The page scripts' alert, confirm, prompt and leave-page prompt, shown as
// the program's own dialog windows owned by `owner` (the main window), so that
// the dialog sweep can find and answer them. They run a nested event loop:
// the web engine's dialog callbacks are synchronous. A dialog ends refused
// when its page dismisses its dialogs (the page's tab was closed).
namespace PageDialogs {
void alert(const WebPage& page, QWidget* owner, const QString& text);
bool confirm(const WebPage& page, QWidget* owner, const QString& text);
bool prompt(
    const WebPage& page, QWidget* owner, const QString& text, const QString& defaultValue, QString* result);
// The leave-page prompt (reaches the page as a confirm with the engine's fixed text).
bool leavePage(const WebPage& page, QWidget* owner);
} // namespace PageDialogs
