#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Every JavaScript snippet the program runs in a page: the one place that
// knows the page model. A page agent, installed in the application world of
// every document and frame, holds the operations; a call is one line naming
// the operation, with the frame path and the values as JSON literals. Each
// call resolves its document (the tab's own or a frame by a path of indexes)
// anew and answers with an envelope that decode() turns into a plain value.
// A call whose path crosses into a frame of another origin answers "later":
// the frame's agent answers the top document's over a private channel, and
// the answer reaches the program as a keyed console message under an id
// the reply names (see docs/page-bridge.md).
namespace PageScripts {

struct Reply {
    enum class Kind { Value, None, Error, NoAgent, Later };
    Kind kind = Kind::None;
    QVariant value;
    QString error;
    // Later: the id its late answer comes under.
    qint64 lateId = 0;
};

// Kind::Error also for an answer that is no envelope (the page gave none);
// Kind::NoAgent when the document has no agent yet: send withAgent(call).
Reply decode(const QVariant& answer);

// The agent, for the page's document-creation scripts in every frame; `key`
// is the page's agent key, which frame requests must carry.
QString agentSource(const QString& key);
// For the top document only: passes late answers to the program as console
// messages that start with `key` (see WebPage::lateAnswer).
QString lateAnswersSource(const QString& key);
// A call that installs the agent first.
QString withAgent(const QString& callScript, const QString& key);
// Tells a call script how long the agent waits for a frame of another
// origin; every call script must be bound before it runs. The same call
// stays the same text: the engine compiles a script it has seen only once.
QString bindCall(const QString& callScript, int frameWaitMs);

QString tableCellText(int table, int row, int column, const QList<int>& frame = {});
QString tableRowCount(int table);
QString tableCount();

QString pageText(const QList<int>& frame);
QString bodyHtml(const QList<int>& frame);
QString pageSource(const QList<int>& frame);
QString title(const QList<int>& frame);
QString hasFrame(const QList<int>& frame);
QString embeddedCount(const QList<int>& frame);
QString frameCount(const QList<int>& frame); // the document's frames collection
QString documentText(const QList<int>& frame); // the document element's innerText (pageText: the body's)

QString links(const QList<int>& frame);
QString clickLink(const QList<int>& frame, int index);
// A real click's steps on link `index`: scroll it into view and answer
// { box: 1, x, y } (its centre in its document's viewport) or { box: 0 } when
// it has no visible, uncovered box; whether a trusted click reached it since;
// element.click(), the fallback.
QString armPress(const QList<int>& frame, int index);
// For the press calls: the button the last presence look marked in that document.
constexpr int kMarked = -1;
QString pressSeen(const QList<int>& frame, int index);
QString clickTarget(const QList<int>& frame, int index);
// A look at a player's document: { q: the text of its question's button or
// '', paused: media paused before their end, frames: embedded objects }; the
// question's button is marked for armPress(frame, kMarked).
QString presence(const QList<int>& frame, const QStringList& texts);
// Plays the document's paused media again; how many.
QString resumeMedia(const QList<int>& frame);
// { x, y }: where embedded object `embedded` of that document shows its own
// document, in that document's viewport.
QString frameOrigin(const QList<int>& frame, int embedded);

QString setInputValue(const QString& name, const QString& value);
QString inputValue(const QString& name);
QString submitForm(const QString& name);
QString clickElement(const QString& name);

// A page of the tab's own origin fetched aside, and its result when done.
QString fetchStart(const QString& url, int boundMs);
QString fetchResult(int id);

} // namespace PageScripts
