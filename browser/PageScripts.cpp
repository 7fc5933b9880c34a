#include "browser/PageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The page agent: installed in the application world of every document of
// the page, frames of any origin included. A call from the program walks its
// frame path from the top document: frames it can enter (same origin) it
// enters through contentDocument; for a frame it cannot, it asks that frame's
// own agent over a port of a MessageChannel that went down once with the
// page's agent key, and the answer comes back on the port. An agent takes a
// port only from its parent window with the key, answers on it only the frame
// operations, takes the requests' fields as data, and keeps the key's
// message from the page's own listeners. An answer that comes later than the
// call goes to the program as a keyed console message (__kovrelLate, top
// document only). Frames count over every embedded object, but only frame and
// iframe lead on. `byName` is the first element in document order whose id or name
// attribute equals the name.
const char* const kAgent = R"JS(
var __kovrel = (function () {
  'use strict';
  var KEY = %1;
  var NONE = { n: 1 };
  // Each hop gives its frame a little less time than it has itself, so that an
  // answer of none reaches the top before the program stops waiting.
  var HOP_MS = 250;
  var MAX_PATH = 16;
  var FRAME_OPS = ['tableCellText', 'pageText', 'documentText', 'bodyHtml', 'pageSource', 'title', 'hasFrame',
                   'embeddedCount', 'frameCount', 'links',
                   'clickLink', 'armPress', 'pressSeen', 'frameOrigin', 'clickTarget', 'presence', 'resumeMedia'];
  function embedded(d) { return d.querySelectorAll('frame, iframe, object, embed'); }
  function tagIs(e, tag) { return !!e && String(e.tagName).toUpperCase() === tag; }
  function byName(d, name) {
    if (!d) return null;
    var all = d.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i)
      if (all[i].id === name || all[i].getAttribute('name') === name) return all[i];
    return null;
  }
  // Pages fetched aside (fetchStart/fetchResult), by number, until their result is taken.
  var fetched = {}, nextFetch = 1;
  var CHARSET = /charset\s*=\s*["']?([^;"'\s>\/]+)/i;
  // The header's charset, else the one a <meta> in the first 1024 bytes names,
  // as a browser finds it; pages of Chinese portals often declare GBK only there.
  function decodeBody(response) {
    var m = CHARSET.exec(response.headers.get('content-type') || '');
    return response.arrayBuffer().then(function (bytes) {
      if (!m) {
        var head = new TextDecoder('windows-1252').decode(bytes.slice(0, 1024));
        var metas = head.match(/<meta[^>]*>/gi) || [];
        for (var i = 0; i < metas.length && !m; ++i) m = CHARSET.exec(metas[i]);
      }
      var decoder;
      try { decoder = new TextDecoder(m ? m[1] : 'utf-8'); } catch (e) { decoder = new TextDecoder('utf-8'); }
      return decoder.decode(bytes);
    });
  }
  function cellTexts(t) {
    return Array.prototype.map.call(t.rows, function (r) {
      return Array.prototype.map.call(r.cells, function (c) { return c.textContent; });
    });
  }
  function table(doc, i) { return doc ? doc.getElementsByTagName('table')[i] : undefined; }
  var ops = Object.create(null);
  ops.tableCellText = function (doc, a) {
    var t = table(doc, a.t), r = t && t.rows[a.r], c = r && r.cells[a.c];
    return c ? c.innerText : null;
  };
  ops.tableRowCount = function (doc, a) {
    var t = table(doc, a.t);
    if (!t) return 0;
    var n = 0;
    while (n < t.rows.length && t.rows[n].cells.length > 0) ++n;
    return n;
  };
  ops.tableCount = function (doc) { return doc ? doc.getElementsByTagName('table').length : 0; };
  ops.pageText = function (doc) { return doc && doc.body ? doc.body.innerText : null; };
  ops.documentText = function (doc) { return doc && doc.documentElement ? doc.documentElement.innerText : null; };
  ops.bodyHtml = function (doc) { return doc && doc.body ? doc.body.innerHTML : null; };
  ops.pageSource = function (doc) { return doc && doc.documentElement ? doc.documentElement.innerHTML : null; };
  ops.title = function (doc) { return doc ? doc.title : null; };
  ops.hasFrame = function (doc) { return !!doc; };
  ops.embeddedCount = function (doc) { return doc ? embedded(doc).length : null; };
  ops.frameCount = function (doc) { return doc && doc.defaultView ? doc.defaultView.frames.length : null; };
  ops.links = function (doc) {
    if (!doc) return null;
    return Array.prototype.map.call(doc.links, function (l) { return { text: l.innerText, html: l.innerHTML }; });
  };
  ops.clickLink = function (doc, a) {
    var l = doc && doc.links[a.i];
    if (!l) return false;
    l.click();
    return true;
  };
  // Real clicks. The target (link a.i, or with a.m the button the last
  // presence look marked in that document) is scrolled into view and its
  // centre answered in its document's viewport, once the element there is the
  // target itself: what lies on top would take the click. The document then
  // notes a trusted click on it, which the program asks for after sending one.
  var pressed = new WeakMap(), listening = new WeakSet(), marked = new WeakMap();
  function target(doc, a) {
    if (!doc) return null;
    if (a.m === 1) {
      var e = marked.get(doc);
      return e && e.isConnected ? e : null;
    }
    return doc.links[a.i] || null;
  }
  function noteTrusted(event) {
    if (!event.isTrusted) return;
    for (var n = event.target; n; n = n.parentNode)
      if (pressed.has(n)) pressed.set(n, true);
  }
  ops.armPress = function (doc, a) {
    var e = target(doc, a);
    if (!e) return null;
    e.scrollIntoView({ block: 'center', inline: 'center' });
    var r = e.getBoundingClientRect(), view = doc.defaultView;
    var x = r.left + r.width / 2, y = r.top + r.height / 2;
    var inView = r.width > 0 && r.height > 0 && x >= 0 && y >= 0 && x < view.innerWidth && y < view.innerHeight;
    var hit = inView ? doc.elementFromPoint(x, y) : null;
    if (!hit || !(hit === e || e.contains(hit))) return { box: 0 };
    if (!listening.has(doc)) { doc.addEventListener('click', noteTrusted, true); listening.add(doc); }
    pressed.set(e, false);
    return { box: 1, x: x, y: y };
  };
  ops.pressSeen = function (doc, a) {
    var e = target(doc, a);
    return e ? pressed.get(e) === true : null;
  };
  // Where embedded object a.k's own viewport starts in this document's.
  ops.frameOrigin = function (doc, a) {
    var f = doc ? embedded(doc)[a.k] : null;
    if (!f) return null;
    var r = f.getBoundingClientRect(), s = doc.defaultView.getComputedStyle(f);
    return { x: r.left + f.clientLeft + (parseFloat(s.paddingLeft) || 0),
             y: r.top + f.clientTop + (parseFloat(s.paddingTop) || 0) };
  };
  // A player's own question: a visible button or link on a box above the page
  // (an open <dialog>, role=dialog, a fixed or absolute box) whose trimmed text
  // is one of a.texts, that no other element covers and that does not lead
  // away from the page. The first such is marked for a press.
  function shown(e, view) {
    var r = e.getBoundingClientRect();
    if (!(r.width > 0 && r.height > 0)) return false;
    var s = view.getComputedStyle(e);
    return s.visibility !== 'hidden' && s.display !== 'none' && parseFloat(s.opacity || '1') > 0;
  }
  function onTop(e, view) {
    for (var n = e; n && n.nodeType === 1; n = n.parentElement) {
      if (tagIs(n, 'DIALOG')) return n.open;
      var role = n.getAttribute('role');
      if (role === 'dialog' || role === 'alertdialog') return true;
      var position = view.getComputedStyle(n).position;
      if (position === 'fixed' || position === 'absolute') return true;
    }
    return false;
  }
  function leaves(e, doc) {
    if (!tagIs(e, 'A') || !e.hasAttribute('href')) return false;
    var h = e.getAttribute('href').trim();
    if (h === '' || h.charAt(0) === '#' || /^javascript:/i.test(h)) return false;
    var to = new URL(e.href, doc.baseURI), here = new URL(doc.location.href);
    to.hash = '';
    here.hash = '';
    return to.href !== here.href;
  }
  function label(e) { return String(tagIs(e, 'INPUT') ? e.value : (e.innerText || e.textContent || '')).trim(); }
  function waiting(m) { return m.paused && !m.ended && !!m.currentSrc; }
  ops.presence = function (doc, a) {
    if (!doc) return null;
    var view = doc.defaultView, texts = a.texts || [], found = null;
    var candidates = doc.querySelectorAll('button, a, input[type=button], input[type=submit], [role=button]');
    for (var i = 0; i < candidates.length && !found; ++i) {
      var e = candidates[i];
      if (texts.indexOf(label(e)) < 0 || leaves(e, doc) || !shown(e, view) || !onTop(e, view)) continue;
      var r = e.getBoundingClientRect(), hit = doc.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (hit && (hit === e || e.contains(hit))) found = e;
    }
    if (found) marked.set(doc, found); else marked.delete(doc);
    var paused = Array.prototype.filter.call(doc.querySelectorAll('video, audio'), waiting).length;
    return { q: found ? label(found) : '', paused: paused, frames: embedded(doc).length };
  };
  ops.resumeMedia = function (doc) {
    if (!doc) return null;
    var media = Array.prototype.filter.call(doc.querySelectorAll('video, audio'), waiting);
    media.forEach(function (m) { var p = m.play(); if (p && p.catch) p.catch(function () {}); });
    return media.length;
  };
  ops.clickTarget = function (doc, a) {
    var e = target(doc, a);
    if (!e) return false;
    e.click();
    return true;
  };
  ops.setInputValue = function (doc, a) {
    var e = byName(doc, a.name);
    if (!tagIs(e, 'INPUT') && !tagIs(e, 'TEXTAREA')) return false;
    e.value = a.value;
    return true;
  };
  ops.inputValue = function (doc, a) {
    var e = byName(doc, a.name);
    return e && ('value' in e) ? String(e.value) : null;
  };
  ops.submitForm = function (doc, a) {
    var e = byName(doc, a.name);
    if (!tagIs(e, 'FORM')) return false;
    // Through the prototype: a field named "submit" hides the form's own method.
    HTMLFormElement.prototype.submit.call(e);
    return true;
  };
  // Fetches a page of the document's own origin with its cookies, into a
  // slot that fetchResult reads; aborted after a.bound ms. Nothing is shown.
  ops.fetchStart = function (doc, a) {
    if (!doc) return null;
    var target = new URL(a.url, doc.location.href);
    if (target.origin !== doc.location.origin) throw new Error('not the page\'s own origin');
    var id = nextFetch++, slot = fetched[id] = { done: false };
    var control = new AbortController();
    var timer = setTimeout(function () { control.abort(); }, a.bound);
    fetch(target.href, { credentials: 'same-origin', cache: 'no-store', redirect: 'follow', signal: control.signal })
      .then(function (r) { return decodeBody(r).then(function (t) { slot.status = r.status; slot.html = t; }); })
      .catch(function (e) { slot.error = String(e && e.message ? e.message : e); })
      .then(function () { clearTimeout(timer); slot.done = true; });
    return id;
  };
  // The fetched page read as an inert document (no script runs, nothing
  // loads): its body text without scripts and every table's cell texts.
  ops.fetchResult = function (doc, a) {
    var slot = fetched[a.id];
    if (!slot) return null;
    if (!slot.done) return { pending: 1 };
    delete fetched[a.id];
    if (slot.error !== undefined) return { error: slot.error };
    var page = new DOMParser().parseFromString(slot.html, 'text/html');
    Array.prototype.forEach.call(page.querySelectorAll('script, style'), function (e) { e.remove(); });
    return {
      status: slot.status,
      text: page.body ? page.body.textContent : '',
      tables: Array.prototype.map.call(page.getElementsByTagName('table'), cellTexts)
    };
  };
  ops.clickElement = function (doc, a) {
    var e = byName(doc, a.name);
    if (!e || typeof e.click !== 'function') return false;
    e.click();
    return true;
  };

  function settle(name, doc, args) {
    try {
      var r = ops[name](doc, args);
      return (r === null || r === undefined) ? NONE : { v: r };
    } catch (e) {
      return { e: String(e && e.message ? e.message : e) };
    }
  }
  // Only the three envelope forms pass on, whatever a frame sent.
  function envelope(m) {
    if (!m || typeof m !== 'object') return NONE;
    if (Object.prototype.hasOwnProperty.call(m, 'v')) return { v: m.v };
    if (typeof m.e === 'string') return { e: m.e };
    return NONE;
  }
  // One kept channel per frame window of another origin: the first request
  // hands the frame's agent a port with the key, later ones travel on that
  // port, which saves a new channel and its transfer on every call. The entry
  // goes when the frame's document goes ("gone" on the port) or a request on
  // it was not answered in time, so a new document always gets a new port.
  var kept = new Map(), nextAsk = 1;
  function release(k) {
    if (k.dropped && k.pending.size === 0) k.port.close();
  }
  function drop(win, k) {
    if (kept.get(win) === k) kept.delete(win);
    k.dropped = true;
    release(k);
  }
  function channelTo(win) {
    var k = kept.get(win);
    if (k) return k;
    var channel = new MessageChannel();
    k = { port: channel.port1, pending: new Map(), dropped: false };
    k.port.onmessage = function (m) {
      var d = m.data;
      if (!d || typeof d !== 'object') return;
      if (d.gone === 1) {
        drop(win, k);
        // Asked of a document that has gone: none now rather than at the time-out.
        k.pending.forEach(function (finish) { finish(NONE); });
        return;
      }
      var finish = k.pending.get(d.q);
      if (finish) finish(envelope(d.a));
    };
    win.postMessage({ kovrelAgent: KEY, hello: 1 }, '*', [channel.port2]);
    kept.set(win, k);
    return k;
  }
  function ask(win, name, path, args, waitMs, done) {
    var k = null, q = nextAsk++, over = false, timer = 0;
    function finish(answer) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      if (k) { k.pending.delete(q); release(k); }
      done(answer);
    }
    try { k = channelTo(win); } catch (e) { return finish(NONE); }
    k.pending.set(q, finish);
    // A silent port may belong to a document that went without a word: the next call starts anew.
    timer = setTimeout(function () { drop(win, k); finish(NONE); }, waitMs);
    var request = { q: q, op: name, path: path, args: args, wait: Math.max(0, waitMs - HOP_MS) };
    try { k.port.postMessage(request); } catch (e) { drop(win, k); finish(NONE); }
  }
  // Walks the path from this document; `done` gets the envelope at once, or
  // later when the path leads through a frame of another origin.
  function exec(name, path, args, waitMs, done) {
    var d = document;
    for (var k = 0; k < path.length; ++k) {
      var o = embedded(d)[path[k]];
      if (!o || !tagIs(o, 'FRAME') && !tagIs(o, 'IFRAME')) return done(settle(name, null, args));
      var next = null;
      try { next = o.contentDocument; } catch (e) { next = null; }
      if (!next) {
        if (!o.contentWindow) return done(settle(name, null, args));
        return ask(o.contentWindow, name, path.slice(k + 1), args, waitMs, done);
      }
      d = next;
    }
    done(settle(name, d, args));
  }
  function intOf(x) { return (typeof x === 'number' && Math.floor(x) === x) ? x : -1; }
  function textsOf(x) {
    if (!Array.isArray(x)) return [];
    return x.filter(function (s) { return typeof s === 'string'; }).slice(0, 64).map(function (s) { return s.slice(0, 200); });
  }
  function request(m) {
    if (!m || typeof m !== 'object' || intOf(m.q) < 0) return null;
    if (typeof m.op !== 'string' || FRAME_OPS.indexOf(m.op) < 0) return null;
    if (!Array.isArray(m.path) || m.path.length > MAX_PATH) return null;
    var wait = intOf(m.wait), a = m.args && typeof m.args === 'object' ? m.args : {};
    return {
      q: m.q,
      op: m.op,
      path: m.path.map(intOf),
      args: { i: intOf(a.i), t: intOf(a.t), r: intOf(a.r), c: intOf(a.c), k: intOf(a.k), m: intOf(a.m),
              texts: textsOf(a.texts) },
      wait: wait < 0 ? 0 : Math.min(wait, 120000)
    };
  }
  // The port the parent's agent handed over; only this closure holds it.
  var up = null;
  function serve(port) {
    if (up) up.close();
    up = port;
    port.onmessage = function (m) {
      var r = request(m.data);
      if (!r) return;
      exec(r.op, r.path, r.args, r.wait, function (answer) {
        try {
          port.postMessage({ q: r.q, a: answer });
        } catch (e) {
          port.postMessage({ q: r.q, a: { e: String(e && e.message ? e.message : e) } });
        }
      });
    };
  }
  // Registered before any script of the page runs, so it is the first
  // listener and the page's own never see the agent's messages.
  window.addEventListener('message', function (event) {
    var m = event.data;
    if (!m || typeof m !== 'object' || m.kovrelAgent !== KEY) return;
    event.stopImmediatePropagation();
    var port = event.ports && event.ports.length === 1 ? event.ports[0] : null;
    if (!port || m.hello !== 1 || window.parent === window || event.source !== window.parent) {
      if (port) port.close();
      return;
    }
    serve(port);
  }, true);
  // The parent keeps the port for the next call: tell it this document is
  // going, so that it asks the next document anew.
  window.addEventListener('pagehide', function (event) {
    if (!event.isTrusted || !up) return;
    up.postMessage({ gone: 1 });
    up.close();
    up = null;
  }, true);

  // A late answer goes under an id this document draws: a random start, then
  // counted. The program's call then carries no id, so the same call is the
  // same text every time and the engine compiles it once; and an answer from
  // a document that went never passes for one of the next.
  var lateNext = null;
  function lateId() {
    if (lateNext === null) {
      var r = new Uint32Array(2);
      crypto.getRandomValues(r);
      lateNext = (r[0] & 0xfffff) * 4294967296 + r[1];
    }
    return ++lateNext;
  }

  return {
    run: function (name, path, args, call) {
      if (!(name in ops)) return { e: 'unknown operation ' + name };
      var now = null, id = 0;
      try {
        exec(name, path, args, call.wait, function (answer) {
          if (!id) { now = answer; return; }
          if (typeof __kovrelLate === 'function') __kovrelLate(id, answer);
        });
      } catch (e) {
        return { e: String(e && e.message ? e.message : e) };
      }
      if (now) return now;
      id = lateId();
      return { p: 1, id: id };
    }
  };
})();
)JS";

// Top document only: hands answers that come after their call to the
// program as console messages of the application world, which the page's own
// scripts can neither see nor, without the key, imitate. The console keeps
// what it is given for a debugger that may open later; it is cleared once the
// answers held pass a budget, so that a player read every second leaves no
// growing store behind.
const char* const kLateAnswers = R"JS(
var __kovrelLate = (function () {
  'use strict';
  var KEY = %1, BUDGET = 1 << 18;
  var log = console.debug.bind(console), clear = console.clear.bind(console), held = 0;
  return function (id, answer) {
    var line = KEY + id + ' ' + JSON.stringify(answer);
    log(line);
    held += line.length;
    if (held > BUDGET) { clear(); held = 0; }
  };
})();
)JS";

// JSON is valid JavaScript; the two line separators are escaped for older engines.
QString literal(const QJsonValue& value)
{
    const QJsonArray wrapper { value };
    QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

QString call(const char* op, const QList<int>& frame = {}, const QJsonObject& args = {})
{
    QJsonArray path;
    for (int index : frame)
        path.append(index);
    return QStringLiteral(
        "(typeof __kovrel === 'object' ? __kovrel.run(%1, %2, %3, __kovrelCall) : { missing: 1 })")
        .arg(literal(QLatin1String(op)), literal(path), literal(args));
}

} // namespace

namespace PageScripts {

QString agentSource(const QString& key)
{
    return QString::fromUtf8(kAgent).arg(literal(key));
}

QString lateAnswersSource(const QString& key)
{
    return QString::fromUtf8(kLateAnswers).arg(literal(key));
}

QString withAgent(const QString& callScript, const QString& key)
{
    return agentSource(key) + QLatin1Char('\n') + callScript;
}

QString bindCall(const QString& callScript, int frameWaitMs)
{
    const QJsonObject context { { "wait", frameWaitMs } };
    return QStringLiteral("var __kovrelCall = %1;\n%2").arg(literal(context), callScript);
}

Reply decode(const QVariant& answer)
{
    const QVariantMap envelope = answer.toMap();
    Reply reply;
    if (envelope.contains(QStringLiteral("v"))) {
        reply.kind = Reply::Kind::Value;
        reply.value = envelope.value(QStringLiteral("v"));
    } else if (envelope.contains(QStringLiteral("n"))) {
        reply.kind = Reply::Kind::None;
    } else if (envelope.contains(QStringLiteral("p"))) {
        reply.kind = Reply::Kind::Later;
        reply.lateId = envelope.value(QStringLiteral("id")).toLongLong();
    } else if (envelope.contains(QStringLiteral("missing"))) {
        reply.kind = Reply::Kind::NoAgent;
    } else {
        reply.kind = Reply::Kind::Error;
        reply.error = envelope.contains(QStringLiteral("e")) ? envelope.value(QStringLiteral("e")).toString()
                                                             : QStringLiteral("the page gave no answer");
    }
    return reply;
}

QString tableCellText(int table, int row, int column, const QList<int>& frame)
{
    return call("tableCellText", frame, { { "t", table }, { "r", row }, { "c", column } });
}

QString tableRowCount(int table)
{
    return call("tableRowCount", {}, { { "t", table } });
}
QString tableCount()
{
    return call("tableCount");
}
QString pageText(const QList<int>& frame)
{
    return call("pageText", frame);
}
QString bodyHtml(const QList<int>& frame)
{
    return call("bodyHtml", frame);
}
QString pageSource(const QList<int>& frame)
{
    return call("pageSource", frame);
}
QString title(const QList<int>& frame)
{
    return call("title", frame);
}
QString hasFrame(const QList<int>& frame)
{
    return call("hasFrame", frame);
}
QString embeddedCount(const QList<int>& frame)
{
    return call("embeddedCount", frame);
}
QString frameCount(const QList<int>& frame)
{
    return call("frameCount", frame);
}
QString documentText(const QList<int>& frame)
{
    return call("documentText", frame);
}
QString links(const QList<int>& frame)
{
    return call("links", frame);
}
QString clickLink(const QList<int>& frame, int index)
{
    return call("clickLink", frame, { { "i", index } });
}
namespace {
QJsonObject pressTarget(int index)
{
    return index == kMarked ? QJsonObject { { "m", 1 } } : QJsonObject { { "i", index } };
}
} // namespace

QString armPress(const QList<int>& frame, int index)
{
    return call("armPress", frame, pressTarget(index));
}
QString pressSeen(const QList<int>& frame, int index)
{
    return call("pressSeen", frame, pressTarget(index));
}
QString clickTarget(const QList<int>& frame, int index)
{
    return call("clickTarget", frame, pressTarget(index));
}

QString presence(const QList<int>& frame, const QStringList& texts)
{
    return call("presence", frame, { { "texts", QJsonArray::fromStringList(texts) } });
}

QString resumeMedia(const QList<int>& frame)
{
    return call("resumeMedia", frame);
}
QString frameOrigin(const QList<int>& frame, int embedded)
{
    return call("frameOrigin", frame, { { "k", embedded } });
}

QString setInputValue(const QString& name, const QString& value)
{
    return call("setInputValue", {}, { { "name", name }, { "value", value } });
}

QString inputValue(const QString& name)
{
    return call("inputValue", {}, { { "name", name } });
}
QString submitForm(const QString& name)
{
    return call("submitForm", {}, { { "name", name } });
}
QString clickElement(const QString& name)
{
    return call("clickElement", {}, { { "name", name } });
}

QString fetchStart(const QString& url, int boundMs)
{
    return call("fetchStart", {}, { { "url", url }, { "bound", boundMs } });
}

QString fetchResult(int id)
{
    return call("fetchResult", {}, { { "id", id } });
}

} // namespace PageScripts
