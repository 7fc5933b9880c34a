#include "browser/PageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The page agent: installed in the application world of every document, so
// that a call is one short line. `docAt` is the document a frame path leads
// to, or null: frames count over every embedded object, but only frame and
// iframe lead on. `byName` is the first element in document order whose id or
// name attribute equals the name.
const char* const kAgent = R"JS(
var __kovrel = (function () {
  'use strict';
  function docAt(path) {
    var d = document;
    for (var k = 0; k < path.length; ++k) {
      if (!d) return null;
      var o = d.querySelectorAll('frame, iframe, object, embed')[path[k]];
      if (!o) return null;
      var tag = String(o.tagName).toUpperCase();
      if (tag !== 'FRAME' && tag !== 'IFRAME') return null;
      try { d = o.contentDocument; } catch (e) { return null; }
    }
    return d || null;
  }
  function byName(d, name) {
    if (!d) return null;
    var all = d.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i)
      if (all[i].id === name || all[i].getAttribute('name') === name) return all[i];
    return null;
  }
  function tagIs(e, tag) { return !!e && String(e.tagName).toUpperCase() === tag; }
  // Pages fetched aside (fetchStart/fetchResult), by number, until their result is taken.
  var fetched = {}, nextFetch = 1;
  function decodeBody(response) {
    var type = response.headers.get('content-type') || '';
    var m = /charset=["']?([^;"'\s]+)/i.exec(type);
    return response.arrayBuffer().then(function (bytes) {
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
  var ops = {
    tableCellText: function (doc, a) {
      var t = table(doc, a.t), r = t && t.rows[a.r], c = r && r.cells[a.c];
      return c ? c.innerText : null;
    },
    tableRowCount: function (doc, a) {
      var t = table(doc, a.t);
      if (!t) return 0;
      var n = 0;
      while (n < t.rows.length && t.rows[n].cells.length > 0) ++n;
      return n;
    },
    tableCount: function (doc) { return doc ? doc.getElementsByTagName('table').length : 0; },
    pageText: function (doc) { return doc && doc.body ? doc.body.innerText : null; },
    bodyHtml: function (doc) { return doc && doc.body ? doc.body.innerHTML : null; },
    pageSource: function (doc) {
      return doc && doc.documentElement ? doc.documentElement.innerHTML : null;
    },
    title: function (doc) { return doc ? doc.title : null; },
    hasFrame: function (doc) { return !!doc; },
    embeddedCount: function (doc) {
      return doc ? doc.querySelectorAll('frame, iframe, object, embed').length : null;
    },
    links: function (doc) {
      if (!doc) return null;
      return Array.prototype.map.call(doc.links, function (l) {
        return { text: l.innerText, html: l.innerHTML };
      });
    },
    clickLink: function (doc, a) {
      var l = doc && doc.links[a.i];
      if (!l) return false;
      l.click();
      return true;
    },
    setInputValue: function (doc, a) {
      var e = byName(doc, a.name);
      if (!tagIs(e, 'INPUT') && !tagIs(e, 'TEXTAREA')) return false;
      e.value = a.value;
      return true;
    },
    inputValue: function (doc, a) {
      var e = byName(doc, a.name);
      return e && ('value' in e) ? String(e.value) : null;
    },
    submitForm: function (doc, a) {
      var e = byName(doc, a.name);
      if (!tagIs(e, 'FORM')) return false;
      // Through the prototype: a field named "submit" hides the form's own method.
      HTMLFormElement.prototype.submit.call(e);
      return true;
    },
    // Fetches a page of the document's own origin with its cookies, into a
    // slot that fetchResult reads; aborted after a.bound ms. Nothing is shown.
    fetchStart: function (doc, a) {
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
    },
    // The fetched page read as an inert document (no script runs, nothing
    // loads): its body text without scripts and every table's cell texts.
    fetchResult: function (doc, a) {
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
    },
    clickElement: function (doc, a) {
      var e = byName(doc, a.name);
      if (!e || typeof e.click !== 'function') return false;
      e.click();
      return true;
    }
  };
  return {
    run: function (name, path, args) {
      try {
        var r = ops[name](docAt(path), args);
        return (r === null || r === undefined) ? { n: 1 } : { v: r };
      } catch (e) {
        return { e: String(e && e.message ? e.message : e) };
      }
    }
  };
})();
)JS";

// JSON is valid JavaScript; the two line separators are escaped for older engines.
QString literal(const QJsonValue& value)
{
    const QJsonArray wrapper{value};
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
    return QStringLiteral("(typeof __kovrel === 'object' ? __kovrel.run(%1, %2, %3) : { missing: 1 })")
        .arg(literal(QLatin1String(op)), literal(path), literal(args));
}

} // namespace

namespace PageScripts {

QString agentSource()
{
    return QLatin1String(kAgent);
}

QString withAgent(const QString& callScript)
{
    return agentSource() + QLatin1Char('\n') + callScript;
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
    } else if (envelope.contains(QStringLiteral("missing"))) {
        reply.kind = Reply::Kind::NoAgent;
    } else {
        reply.kind = Reply::Kind::Error;
        reply.error = envelope.contains(QStringLiteral("e")) ? envelope.value(QStringLiteral("e")).toString()
                                                             : QStringLiteral("the page gave no answer");
    }
    return reply;
}

QString tableCellText(int table, int row, int column)
{
    return call("tableCellText", {}, {{"t", table}, {"r", row}, {"c", column}});
}

QString tableRowCount(int table) { return call("tableRowCount", {}, {{"t", table}}); }
QString tableCount() { return call("tableCount"); }
QString pageText(const QList<int>& frame) { return call("pageText", frame); }
QString bodyHtml(const QList<int>& frame) { return call("bodyHtml", frame); }
QString pageSource(const QList<int>& frame) { return call("pageSource", frame); }
QString title(const QList<int>& frame) { return call("title", frame); }
QString hasFrame(const QList<int>& frame) { return call("hasFrame", frame); }
QString embeddedCount(const QList<int>& frame) { return call("embeddedCount", frame); }
QString links(const QList<int>& frame) { return call("links", frame); }
QString clickLink(const QList<int>& frame, int index) { return call("clickLink", frame, {{"i", index}}); }

QString setInputValue(const QString& name, const QString& value)
{
    return call("setInputValue", {}, {{"name", name}, {"value", value}});
}

QString inputValue(const QString& name) { return call("inputValue", {}, {{"name", name}}); }
QString submitForm(const QString& name) { return call("submitForm", {}, {{"name", name}}); }
QString clickElement(const QString& name) { return call("clickElement", {}, {{"name", name}}); }

QString fetchStart(const QString& url, int boundMs)
{
    return call("fetchStart", {}, {{"url", url}, {"bound", boundMs}});
}

QString fetchResult(int id) { return call("fetchResult", {}, {{"id", id}}); }

} // namespace PageScripts
