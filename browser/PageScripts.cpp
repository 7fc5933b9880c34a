#include "browser/PageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// `doc` is the document the frame path leads to, or null; `byName` is the
// first element in document order whose id or name attribute equals the name.
// Frames count over every embedded object, but only frame and iframe lead on.
const char* const kPrelude = R"JS(
(function (path, args) {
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
  try {
    var doc = docAt(path);
    var r = (function () {
)JS";

const char* const kPostlude = R"JS(
    })();
    return (r === null || r === undefined) ? { n: 1 } : { v: r };
  } catch (e) {
    return { e: String(e && e.message ? e.message : e) };
  }
}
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

QString script(const char* body, const QList<int>& frame = {}, const QJsonObject& args = {})
{
    QJsonArray path;
    for (int index : frame)
        path.append(index);
    return QLatin1String(kPrelude) + QLatin1String(body) + QLatin1String(kPostlude) + QLatin1String(")(")
           + literal(path) + QLatin1String(", ") + literal(args) + QLatin1String(");");
}

} // namespace

namespace PageScripts {

Reply decode(const QVariant& answer)
{
    const QVariantMap envelope = answer.toMap();
    Reply reply;
    if (envelope.contains(QStringLiteral("v"))) {
        reply.kind = Reply::Kind::Value;
        reply.value = envelope.value(QStringLiteral("v"));
    } else if (envelope.contains(QStringLiteral("n"))) {
        reply.kind = Reply::Kind::None;
    } else {
        reply.kind = Reply::Kind::Error;
        reply.error = envelope.contains(QStringLiteral("e")) ? envelope.value(QStringLiteral("e")).toString()
                                                             : QStringLiteral("the page gave no answer");
    }
    return reply;
}

QString tableCellText(int table, int row, int column)
{
    return script(R"JS(
      var t = doc && doc.getElementsByTagName('table')[args.t];
      var r = t && t.rows[args.r];
      var c = r && r.cells[args.c];
      return c ? c.innerText : null;
)JS", {}, {{"t", table}, {"r", row}, {"c", column}});
}

QString tableRowCount(int table)
{
    return script(R"JS(
      var t = doc && doc.getElementsByTagName('table')[args.t];
      if (!t) return 0;
      var n = 0;
      while (n < t.rows.length && t.rows[n].cells.length > 0) ++n;
      return n;
)JS", {}, {{"t", table}});
}

QString tableCount()
{
    return script("return doc ? doc.getElementsByTagName('table').length : 0;");
}

QString pageText(const QList<int>& frame)
{
    return script("return doc && doc.body ? doc.body.innerText : null;", frame);
}

QString bodyHtml(const QList<int>& frame)
{
    return script("return doc && doc.body ? doc.body.innerHTML : null;", frame);
}

QString pageSource(const QList<int>& frame)
{
    return script("return doc && doc.documentElement ? doc.documentElement.innerHTML : null;", frame);
}

QString title(const QList<int>& frame)
{
    return script("return doc ? doc.title : null;", frame);
}

QString hasFrame(const QList<int>& frame)
{
    return script("return !!doc;", frame);
}

QString embeddedCount(const QList<int>& frame)
{
    return script("return doc ? doc.querySelectorAll('frame, iframe, object, embed').length : null;", frame);
}

QString links(const QList<int>& frame)
{
    return script(R"JS(
      if (!doc) return null;
      return Array.prototype.map.call(doc.links, function (l) {
        return { text: l.innerText, html: l.innerHTML };
      });
)JS", frame);
}

QString clickLink(const QList<int>& frame, int index)
{
    return script(R"JS(
      var l = doc && doc.links[args.i];
      if (!l) return false;
      l.click();
      return true;
)JS", frame, {{"i", index}});
}

QString setInputValue(const QString& name, const QString& value)
{
    return script(R"JS(
      var e = byName(doc, args.name);
      if (!e) return false;
      var tag = String(e.tagName).toUpperCase();
      if (tag !== 'INPUT' && tag !== 'TEXTAREA') return false;
      e.value = args.value;
      return true;
)JS", {}, {{"name", name}, {"value", value}});
}

QString inputValue(const QString& name)
{
    return script(R"JS(
      var e = byName(doc, args.name);
      return e && ('value' in e) ? String(e.value) : null;
)JS", {}, {{"name", name}});
}

QString submitForm(const QString& name)
{
    // Through the prototype: a field named "submit" hides the form's own method.
    return script(R"JS(
      var e = byName(doc, args.name);
      if (!e || String(e.tagName).toUpperCase() !== 'FORM') return false;
      HTMLFormElement.prototype.submit.call(e);
      return true;
)JS", {}, {{"name", name}});
}

QString clickElement(const QString& name)
{
    return script(R"JS(
      var e = byName(doc, args.name);
      if (!e || typeof e.click !== 'function') return false;
      e.click();
      return true;
)JS", {}, {{"name", name}});
}

} // namespace PageScripts
