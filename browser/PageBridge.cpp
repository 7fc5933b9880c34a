#include "browser/PageBridge.h"

#include "browser/PageScripts.h"
#include "browser/PendingCall.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/TextHelpers.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>

namespace {

// Several dialog sweeps (1500 ms each) long, so that a call outlasts a page
// dialog that the sweep answers; the floor keeps tiny time scales from failing
// calls that a slow, busy machine answers late.
constexpr int kCallTimeoutNominalMs = 8000;
constexpr int kCallTimeoutFloorMs = 4000;
// A fetched page is asked for this often (nominal), never more often than the floor (real).
constexpr int kFetchPollNominalMs = 250;
constexpr int kFetchPollFloorMs = 40;
// How often a real click's arrival is asked for (real time: input is not scaled).
constexpr int kPressPollMs = 50;

FetchedPage fetchedPage(const QVariantMap& reply)
{
    FetchedPage page;
    page.status = reply.value(QStringLiteral("status")).toInt();
    page.text = reply.value(QStringLiteral("text")).toString();
    for (const QVariant& table : reply.value(QStringLiteral("tables")).toList()) {
        QList<QStringList> rows;
        for (const QVariant& row : table.toList())
            rows.append(row.toStringList());
        page.tables.append(rows);
    }
    return page;
}

} // namespace

PageBridge::PageBridge(TabHost& tabs, const Clock& clock)
    : m_tabs(tabs)
    , m_clock(clock)
{
}

int PageBridge::callTimeoutMs() const
{
    return std::max(kCallTimeoutFloorMs, m_clock.scaled(kCallTimeoutNominalMs));
}

QCoro::Task<std::optional<QVariant>> PageBridge::run(int tab, QString script)
{
    PageScripts::Reply reply = co_await runOnce(tab, script, false);
    // A document created before the agent could be installed (the first blank page).
    if (reply.kind == PageScripts::Reply::Kind::NoAgent)
        reply = co_await runOnce(tab, script, true);
    if (reply.kind == PageScripts::Reply::Kind::Error || reply.kind == PageScripts::Reply::Kind::NoAgent
        || reply.kind == PageScripts::Reply::Kind::Later)
        throw PageError(QStringLiteral("tab %1: %2").arg(tab).arg(reply.error).toStdString());
    if (reply.kind == PageScripts::Reply::Kind::None)
        co_return std::nullopt;
    co_return reply.value;
}

int PageBridge::frameWaitMs() const
{
    // The agent gives up on a silent frame before the bridge stops waiting,
    // so that such a frame reads as none rather than as a failed call.
    return callTimeoutMs() * 3 / 4;
}

namespace {

void failWithPage(WebPage* page, PendingCall* call)
{
    QObject::connect(
        page, &QObject::destroyed, call, [call] { call->fail(QStringLiteral("the tab closed")); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, call,
        [call] { call->fail(QStringLiteral("the page's renderer ended")); });
}

} // namespace

QCoro::Task<PageScripts::Reply> PageBridge::runOnce(int tab, QString script, bool installAgent)
{
    WebPage* page = m_tabs.page(tab);
    if (!page)
        throw PageError(QStringLiteral("tab %1 does not exist").arg(tab).toStdString());

    QString bound = PageScripts::bindCall(script, frameWaitMs());
    if (installAgent)
        bound = PageScripts::withAgent(bound, page->agentKey());
    auto call = PendingCall::create();
    failWithPage(page, call.get());
    page->beginCall();
    page->runJavaScript(bound, QWebEngineScript::ApplicationWorld,
        [call, guard = QPointer<WebPage>(page)](const QVariant& answer) {
            if (guard)
                guard->endCall();
            call->answer(answer);
        });
    // Only for a call that went through a frame of another origin: it asks
    // the page for its late answer, which may have come before the reply.
    QPointer<WebPage> caller = page;
    page = nullptr;

    const int timeoutMs = callTimeoutMs();
    QDeadlineTimer deadline(timeoutMs);
    const auto finished
        = co_await qCoro(call.get(), &PendingCall::finished, std::chrono::milliseconds(timeoutMs));
    if (!finished)
        throw PageError(
            QStringLiteral("tab %1 gave no answer within %2 ms").arg(tab).arg(timeoutMs).toStdString());
    if (call->failed())
        throw PageError(QStringLiteral("tab %1: %2").arg(tab).arg(call->failure()).toStdString());

    PageScripts::Reply reply = PageScripts::decode(call->value());
    if (reply.kind != PageScripts::Reply::Kind::Later)
        co_return reply;
    if (!caller)
        throw PageError(QStringLiteral("tab %1: the tab closed").arg(tab).toStdString());
    const qint64 id = reply.lateId;
    std::optional<QVariant> envelope = caller->takeLateAnswer(id);
    if (!envelope) {
        auto late = PendingCall::create();
        failWithPage(caller, late.get());
        QObject::connect(caller, &WebPage::lateAnswer, late.get(),
            [id, l = late.get()](qint64 answered, const QVariant& answer) {
                if (answered == id)
                    l->answer(answer);
            });
        const auto remaining = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        const auto answered = co_await qCoro(late.get(), &PendingCall::finished, remaining);
        if (caller)
            caller->takeLateAnswer(id);
        // A frame that never answers (loading, held by a dialog, gone) is none.
        if (!answered)
            co_return PageScripts::Reply {};
        if (late->failed())
            throw PageError(QStringLiteral("tab %1: %2").arg(tab).arg(late->failure()).toStdString());
        envelope = late->value();
    }
    reply = PageScripts::decode(*envelope);
    if (reply.kind == PageScripts::Reply::Kind::Later)
        reply = PageScripts::Reply {};
    co_return reply;
}

QCoro::Task<std::optional<QString>> PageBridge::runText(int tab, QString script)
{
    const std::optional<QVariant> value = co_await run(tab, std::move(script));
    if (!value)
        co_return std::nullopt;
    co_return value->toString();
}

QCoro::Task<bool> PageBridge::runFlag(int tab, QString script)
{
    const std::optional<QVariant> value = co_await run(tab, std::move(script));
    co_return value && value->toBool();
}

QCoro::Task<std::optional<QString>> PageBridge::tableCellText(
    int tab, int table, int row, int column, FramePath frame)
{
    const std::optional<QString> text
        = co_await runText(tab, PageScripts::tableCellText(table, row, column, frame));
    if (!text)
        co_return std::nullopt;
    co_return trimControl(*text);
}

QCoro::Task<int> PageBridge::tableRowCount(int tab, int table)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::tableRowCount(table));
    co_return value ? value->toInt() : 0;
}

QCoro::Task<int> PageBridge::tableCount(int tab)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::tableCount());
    co_return value ? value->toInt() : 0;
}

QCoro::Task<std::optional<QString>> PageBridge::pageText(int tab, FramePath frame)
{
    co_return co_await runText(tab, PageScripts::pageText(frame));
}

QCoro::Task<std::optional<QString>> PageBridge::bodyHtml(int tab, FramePath frame)
{
    co_return co_await runText(tab, PageScripts::bodyHtml(frame));
}

QCoro::Task<std::optional<QString>> PageBridge::pageSource(int tab, FramePath frame)
{
    co_return co_await runText(tab, PageScripts::pageSource(frame));
}

QCoro::Task<std::optional<QString>> PageBridge::title(int tab, FramePath frame)
{
    co_return co_await runText(tab, PageScripts::title(frame));
}

QCoro::Task<bool> PageBridge::hasFrame(int tab, FramePath frame)
{
    try {
        co_return co_await runFlag(tab, PageScripts::hasFrame(frame));
    } catch (const PageError&) {
        co_return false;
    }
}

QCoro::Task<std::optional<int>> PageBridge::embeddedCount(int tab, FramePath frame)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::embeddedCount(frame));
    if (!value)
        co_return std::nullopt;
    co_return value->toInt();
}

QCoro::Task<std::optional<int>> PageBridge::frameCount(int tab, FramePath frame)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::frameCount(frame));
    if (!value)
        co_return std::nullopt;
    co_return value->toInt();
}

QCoro::Task<std::optional<QString>> PageBridge::documentText(int tab, FramePath frame)
{
    co_return co_await runText(tab, PageScripts::documentText(frame));
}

QCoro::Task<std::optional<QList<PageLink>>> PageBridge::links(int tab, FramePath frame)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::links(frame));
    if (!value)
        co_return std::nullopt;
    QList<PageLink> result;
    for (const QVariant& item : value->toList()) {
        const QVariantMap link = item.toMap();
        result.append(
            { link.value(QStringLiteral("text")).toString(), link.value(QStringLiteral("html")).toString() });
    }
    co_return result;
}

QCoro::Task<bool> PageBridge::clickLink(int tab, FramePath frame, int index)
{
    co_return co_await runFlag(tab, PageScripts::clickLink(frame, index));
}

QCoro::Task<PressOutcome> PageBridge::pressLink(int tab, FramePath frame, int index)
{
    co_return co_await press(tab, frame, index);
}

QCoro::Task<PressOutcome> PageBridge::pressMarked(int tab, FramePath frame, std::function<void()> clicked)
{
    co_return co_await press(tab, frame, PageScripts::kMarked, std::move(clicked));
}

QCoro::Task<std::optional<PresenceLook>> PageBridge::presence(int tab, FramePath frame, QStringList texts)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::presence(frame, texts));
    if (!value)
        co_return std::nullopt;
    const QVariantMap look = value->toMap();
    co_return PresenceLook { look.value(QStringLiteral("q")).toString(),
        look.value(QStringLiteral("paused")).toInt(), look.value(QStringLiteral("frames")).toInt() };
}

QCoro::Task<int> PageBridge::resumeMedia(int tab, FramePath frame)
{
    const std::optional<QVariant> value = co_await run(tab, PageScripts::resumeMedia(frame));
    co_return value ? value->toInt() : 0;
}

QCoro::Task<PressOutcome> PageBridge::press(
    int tab, FramePath frame, int index, std::function<void()> clicked)
{
    const std::optional<QVariant> box = co_await run(tab, PageScripts::armPress(frame, index));
    if (!box)
        co_return PressOutcome::Missing;
    QString why;
    std::optional<QPointF> at;
    if (box->toMap().value(QStringLiteral("box")).toInt() == 1)
        at = co_await pagePoint(tab, frame, box->toMap());
    else
        why = QStringLiteral("it has no visible box of its own");
    const QString what = index == PageScripts::kMarked ? QStringLiteral("the question's button")
                                                       : QStringLiteral("link %1").arg(index);
    if (at && !sendClick(tab, *at)) {
        why = QStringLiteral("its place lies outside the tab's view");
    } else if (at) {
        if (clicked)
            clicked();
        bool seen = false;
        try {
            seen = co_await pressSeen(tab, frame, index);
        } catch (const PageError&) {
            // The page went away (closed, reloaded) after the click left: it was still clicked.
        }
        if (!seen)
            // A busy renderer may take it later still. A script's click now
            // would be ignored by a page that wants a user's, and taken twice
            // by one that does not: the study's own checks tell if it came.
            AppLog::instance().note(&m_tabs,
                QStringLiteral("tab %1: %2 was clicked, but the page had not seen it "
                               "within %3 ms")
                    .arg(tab)
                    .arg(what)
                    .arg(callTimeoutMs()));
        co_return PressOutcome::Pressed;
    } else if (why.isEmpty()) {
        why = QStringLiteral("a frame on its way could not be placed");
    }
    AppLog::instance().note(
        &m_tabs, QStringLiteral("tab %1: %2 clicked by script: %3").arg(tab).arg(what, why));
    if (!co_await runFlag(tab, PageScripts::clickTarget(frame, index)))
        co_return PressOutcome::Missing;
    if (clicked)
        clicked();
    co_return PressOutcome::Scripted;
}

QCoro::Task<std::optional<QPointF>> PageBridge::pagePoint(int tab, FramePath frame, QVariantMap box)
{
    // The element's centre in its document, moved by where each frame on the
    // path shows its document in its parent's.
    QPointF at(box.value(QStringLiteral("x")).toDouble(), box.value(QStringLiteral("y")).toDouble());
    for (qsizetype depth = frame.size(); depth > 0; --depth) {
        const std::optional<QVariant> origin
            = co_await run(tab, PageScripts::frameOrigin(frame.mid(0, depth - 1), frame.at(depth - 1)));
        if (!origin)
            co_return std::nullopt;
        at += QPointF(origin->toMap().value(QStringLiteral("x")).toDouble(),
            origin->toMap().value(QStringLiteral("y")).toDouble());
    }
    co_return at;
}

bool PageBridge::sendClick(int tab, QPointF cssPoint)
{
    QWebEngineView* view = m_tabs.view(tab);
    if (!view)
        return false;
    // The engine takes input through the widget that shows the page.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    const QPointF at = cssPoint * view->zoomFactor();
    if (!QRectF(target->rect()).contains(at))
        return false;
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    return true;
}

QCoro::Task<bool> PageBridge::pressSeen(int tab, FramePath frame, int index)
{
    // Input reaches the page on its own way: asked until it has, within a
    // call's time-out, which a busy renderer needs as much as a call does.
    QDeadlineTimer deadline(callTimeoutMs());
    for (;;) {
        if (co_await runFlag(tab, PageScripts::pressSeen(frame, index)))
            co_return true;
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(kPressPollMs));
    }
}

QCoro::Task<bool> PageBridge::setInputValue(int tab, QString name, QString value)
{
    co_return co_await runFlag(tab, PageScripts::setInputValue(name, value));
}

QCoro::Task<std::optional<QString>> PageBridge::inputValue(int tab, QString name)
{
    co_return co_await runText(tab, PageScripts::inputValue(name));
}

QCoro::Task<bool> PageBridge::submitForm(int tab, QString name)
{
    co_return co_await runFlag(tab, PageScripts::submitForm(name));
}

QCoro::Task<bool> PageBridge::clickElement(int tab, QString name)
{
    co_return co_await runFlag(tab, PageScripts::clickElement(name));
}

QCoro::Task<std::optional<FetchedPage>> PageBridge::fetchPage(int tab, QString url, int boundMs)
{
    const int boundRealMs = std::max(callTimeoutMs(), m_clock.scaled(boundMs));
    const std::optional<QVariant> id = co_await run(tab, PageScripts::fetchStart(url, boundRealMs));
    if (!id)
        co_return std::nullopt;
    const auto pause
        = std::chrono::milliseconds(std::max(kFetchPollFloorMs, m_clock.scaled(kFetchPollNominalMs)));
    // The page aborts the fetch at the bound; the extra poll takes that answer.
    const QDeadlineTimer deadline(boundRealMs + pause.count());
    while (!deadline.hasExpired()) {
        co_await QCoro::sleepFor(pause);
        const std::optional<QVariant> reply = co_await run(tab, PageScripts::fetchResult(id->toInt()));
        if (!reply)
            co_return std::nullopt; // the document went, and its fetch with it
        const QVariantMap map = reply->toMap();
        if (map.contains(QStringLiteral("pending")))
            continue;
        if (map.contains(QStringLiteral("error")))
            co_return std::nullopt;
        co_return fetchedPage(map);
    }
    co_return std::nullopt;
}
