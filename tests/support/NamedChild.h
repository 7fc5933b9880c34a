#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdio>

// The widget of that object name under `root`; a test that names a widget
// the window does not have stops at once instead of crashing later.
template <typename T = QWidget> T* namedChild(const QObject* root, const char* name)
{
    auto* widget = root->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}
