#pragma once

#include <QObject>
#include <QVariant>

// The page's web-channel object, seen only by the agent in the application
// world of the top document: answers of calls that went through a frame of
// another origin arrive here after the call itself has returned.
class LateAnswers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The id as the agent sends it: a JavaScript number.
    void answer(double id, const QVariant& envelope);

signals:
    void answered(qint64 id, const QVariant& envelope);
};
