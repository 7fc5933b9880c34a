#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Records what the desktop would have been asked to open: a handler for
// QDesktopServices::setUrlHandler(scheme, &recorder, "open").
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
