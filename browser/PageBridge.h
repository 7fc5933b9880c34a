#pragma once

// How browser calls fail: a page call that cannot finish (no answer in time, a
// closed tab, a document that threw) throws PageError, since it is abandoned
// across several awaits and the caller's whole step goes with it; a missing
// document or element is an ordinary answer (std::optional, PressOutcome).

#include "browser/PageScripts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

class Clock;
class TabHost;

// A page call that got no answer in time (a script dialog holds the page, the
// renderer died), a tab that does not exist, or a document call that threw.
class PageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document: the tab's own (empty path) or a frame reached by indexes over
// each document's embedded objects (frame, iframe, object, embed in document order).
using FramePath = QList<int>;

// How a real click on a link went.
enum class PressOutcome {
    Missing, // no such link (or document)
    Pressed, // a mouse press and release sent to it as a user's would (logged when not seen in time)
    Scripted, // it has no visible box, or it lies outside the view: element.click() (logged)
};

// What a look at a player's document found (see PageBridge::presence).
struct PresenceLook {
    QString question; // the text of its question's button; empty without a question
    int pausedMedia = 0;
    int frames = 0; // its embedded objects, the frames to look at next
};

struct PageLink {
    QString text; // innerText, untrimmed
    QString html; // innerHTML
};

// A page fetched aside in a tab's page context (see PageBridge::fetchPage).
struct FetchedPage {
    int status = 0; // HTTP status
    QString text; // body text (textContent, scripts left out)
    QList<QList<QStringList>> tables; // every table's rows of cell texts, in document order
};

// Awaitable access to the pages of the tabs. Every call resolves tab, document
// and element anew, runs one snippet with a scaled time-out, and never keeps a
// page pointer across its own wait. Values from outside reach snippets
// JSON-encoded only. Indexes count from 0 in document order.
class PageBridge {
public:
    PageBridge(TabHost& tabs, const Clock& clock);

    // Trimmed text (codes <= 32 stripped, NBSP kept) of a table cell of the
    // tab's document or of a frame; nullopt when document, table, row or cell is missing.
    QCoro::Task<std::optional<QString>> tableCellText(
        int tab, int table, int row, int column, FramePath frame = {});
    // Leading rows of the table that have a first cell; 0 for a missing table.
    QCoro::Task<int> tableRowCount(int tab, int table);
    QCoro::Task<int> tableCount(int tab);

    // body.innerText, untrimmed; nullopt without document or body.
    QCoro::Task<std::optional<QString>> pageText(int tab, FramePath frame = {});
    // body.innerHTML; nullopt without document or body.
    QCoro::Task<std::optional<QString>> bodyHtml(int tab, FramePath frame = {});
    // documentElement.innerHTML (the page source); nullopt without document.
    QCoro::Task<std::optional<QString>> pageSource(int tab, FramePath frame = {});
    // document.title; nullopt without document.
    QCoro::Task<std::optional<QString>> title(int tab, FramePath frame = {});
    // Whether the path leads to a reachable frame document. Never throws.
    QCoro::Task<bool> hasFrame(int tab, FramePath frame);
    // Number of embedded objects of that document; nullopt without document.
    QCoro::Task<std::optional<int>> embeddedCount(int tab, FramePath frame = {});
    // The length of the document's frames collection (frames and iframes
    // only); nullopt without document.
    QCoro::Task<std::optional<int>> frameCount(int tab, FramePath frame = {});
    // The innerText of the document element (the head's text too, where shown).
    QCoro::Task<std::optional<QString>> documentText(int tab, FramePath frame = {});

    // document.links in order; nullopt without document.
    QCoro::Task<std::optional<QList<PageLink>>> links(int tab, FramePath frame = {});
    // Calls click() on link `index`; false when there is no such link.
    QCoro::Task<bool> clickLink(int tab, FramePath frame, int index);
    // Clicks link `index` as a user would, so that the page sees a trusted
    // click with user activation: scrolled into view, a mouse press and
    // release at its visible centre (through frames of any origin); falls
    // back to click() where that cannot be done, and logs why.
    QCoro::Task<PressOutcome> pressLink(int tab, FramePath frame, int index);

    // Looks at a player's document for its own question (a visible button or
    // link, on a box above the page, whose trimmed text is one of `texts`,
    // not leading away) and for media paused before their end; the question's
    // button is kept for pressMarked. nullopt without document.
    QCoro::Task<std::optional<PresenceLook>> presence(int tab, FramePath frame, QStringList texts);
    // Presses the button the last presence look found in that document, as
    // pressLink does. `clicked` is told the moment the click leaves, before
    // the page is asked whether it took it: what the click began stays
    // recorded even when the page goes away meanwhile.
    QCoro::Task<PressOutcome> pressMarked(int tab, FramePath frame, std::function<void()> clicked = {});
    // Plays that document's paused media again; how many.
    QCoro::Task<int> resumeMedia(int tab, FramePath frame);

    // The first element whose id or name equals `name` (document.all semantics).
    // Writes an input's value; false when missing or not an input field.
    QCoro::Task<bool> setInputValue(int tab, QString name, QString value);
    // Reads a field's value; nullopt when missing or the element has no value.
    QCoro::Task<std::optional<QString>> inputValue(int tab, QString name);
    // Calls submit() on the form; false when missing or not a form.
    QCoro::Task<bool> submitForm(int tab, QString name);
    // Calls click(); false when missing.
    QCoro::Task<bool> clickElement(int tab, QString name);

    // Fetches `url`, which must be of the same origin as the tab's document,
    // with that document's cookies, and reads it without showing it: the tab
    // stays as it is. nullopt when the fetch failed, was not done within
    // `boundMs` (nominal) or the tab's document changed meanwhile; PageError
    // as for any call (another origin is one).
    QCoro::Task<std::optional<FetchedPage>> fetchPage(int tab, QString url, int boundMs);

    // Time-out of one call, real milliseconds (already scaled).
    int callTimeoutMs() const;

    // Runs one snippet of PageScripts in the tab's page: its value, nullopt for
    // "none"; PageError for a missing tab, a time-out, a dead renderer or a
    // document call that threw. For callers that need a snippet of their own
    // (the benchmark, page analysis), the envelope rules of PageScripts apply:
    // the script answers { v: value }, { n: 1 } for none or { e: message }.
    QCoro::Task<std::optional<QVariant>> run(int tab, QString script);

private:
    QCoro::Task<PageScripts::Reply> runOnce(int tab, QString script, bool installAgent);
    int frameWaitMs() const;
    QCoro::Task<std::optional<QString>> runText(int tab, QString script);
    QCoro::Task<bool> runFlag(int tab, QString script);
    QCoro::Task<PressOutcome> press(int tab, FramePath frame, int index, std::function<void()> clicked = {});
    QCoro::Task<std::optional<QPointF>> pagePoint(int tab, FramePath frame, QVariantMap box);
    bool sendClick(int tab, QPointF cssPoint);
    QCoro::Task<bool> pressSeen(int tab, FramePath frame, int index);

    TabHost& m_tabs;
    const Clock& m_clock;
};
