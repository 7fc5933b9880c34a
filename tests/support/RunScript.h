#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

// Runs a script in a view's page and waits for its answer (an invalid
// QVariant when none comes within the bound).
inline QVariant runScript(QWebEngineView* view, const QString& script, int boundMs = 60000)
{
    std::optional<QVariant> answer;
    view->page()->runJavaScript(script, [&answer](const QVariant& v) { answer = v; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, boundMs);
    return answer.value_or(QVariant());
}
