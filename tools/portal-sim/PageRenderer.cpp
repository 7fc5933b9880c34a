/*
 * Builds the HTML pages of a simulated learning portal as strings, without keeping any state of
 * its own. The page functions make their content from the user or course they are given;
 * loggedIn() puts the greeting and navigation around it, and document() adds the head and the
 * outer markup. Text is escaped where it enters the markup, with esc() for HTML and jsString() for
 * scripts, while head, body and content are passed on as finished markup. The player page holds an
 * iframe for frame(), whose script reports starts, heartbeats and events back to the server.
 */
#include "PageRenderer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Double quotes are escaped too, so the result also fits inside a double-quoted attribute.
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// The pre class keeps runs of blanks, as in the password label of the login page; without it the
// browser would show three blanks as one.
const char* const kStyle = R"(<style>
body { font-family: sans-serif; font-size: 14px; margin: 12px; }
.pre { white-space: pre; }
.top { background: #1d5fa8; color: #fff; padding: 6px; }
.top a { color: #fff; }
.nav { margin: 8px 0; }
table { border-collapse: collapse; margin: 8px 0; }
td, th { border: 1px solid #999; padding: 3px 8px; }
.start a { display: inline-block; margin: 6px; }
</style>)";

} // namespace

// Gives a complete JavaScript string literal, quotes included.
QString PageRenderer::jsString(const QString& s)
{
    // A JSON document takes an array or an object at the top, so the string is wrapped in an array
    // and the brackets are cut off again: ["a"] becomes "a".
    const QByteArray json = QJsonDocument(QJsonArray { s }).toJson(QJsonDocument::Compact);
    QString lit = QString::fromUtf8(json.mid(1, json.size() - 2));
    // A closing script tag inside the text would end the script element early. The added backslash
    // prevents that and means nothing inside a JavaScript string.
    return lit.replace(QLatin1String("</"), QLatin1String("<\\/"));
}

// Makes a script for one kind of disturbance. The text is the message for alert and confirm and
// the length in milliseconds for busy; open and close ignore it. A kind that is not known becomes
// an alert.
QString PageRenderer::dialogScript(const QString& kind, const QString& text)
{
    if (kind == QLatin1String("open"))
        return QStringLiteral("<script>for (var i = 0; i < 3; ++i) window.open('about:blank');</script>");
    if (kind == QLatin1String("close"))
        return QStringLiteral("<script>window.close();</script>");
    if (kind == QLatin1String("busy")) {
        // Shortly after the load, so that the page has finished loading when its renderer stops answering.
        bool ok = false;
        const int ms = text.toInt(&ok);
        // Only a positive number is used, and at most a minute: "2500" gives 2500, "90000" gives
        // 60000, and "", "-5" or a word give 6000.
        return QStringLiteral(
            "<script>setTimeout(function () { var end = Date.now() + %1; while (Date.now() < end) {} }, "
            "300);</script>")
            .arg(ok && ms > 0 ? std::min(ms, 60000) : 6000);
    }
    const QString call
        = kind == QLatin1String("confirm") ? QStringLiteral("confirm") : QStringLiteral("alert");
    return QStringLiteral("<script>%1(%2);</script>").arg(call, jsString(text));
}

// Has to be kept in step with dialogScript(), where a kind without a branch of its own silently
// acts as an alert.
QStringList PageRenderer::dialogKinds()
{
    return { QStringLiteral("alert"), QStringLiteral("confirm"), QStringLiteral("open"),
        QStringLiteral("close"), QStringLiteral("busy") };
}

// The title is escaped here, so callers pass it as plain text; head and body go in unchanged. All
// four values are filled in by one arg() call, so a percent sign with a digit inside the content
// is not taken for a placeholder.
QString PageRenderer::document(const QString& title, const QString& head, const QString& body)
{
    return QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>%2%3</head>\n"
        "<body>\n%4\n</body></html>\n")
        .arg(esc(title), QString::fromUtf8(kStyle), head, body);
}

// The account field takes its id and name from the look, so a caller can rename it; the password
// field is always "pass". The form posts to the given action.
QString PageRenderer::login(const QString& notice, const QString& action, const PageLook& look)
{
    const QString body = QStringLiteral(
        "<h2>Veltrano 继续教育学习平台</h2>\n"
        "<p class=\"notice\">%1</p>\n"
        "<form id=\"loginForm\" name=\"loginForm\" method=\"post\" action=\"%2\">\n"
        "<table>\n"
        "<tr><td>用户名</td><td><input type=\"text\" id=\"%3\" name=\"%3\"></td></tr>\n"
        "<tr><td><span class=\"pre\">密   码</span></td>"
        "<td><input type=\"password\" id=\"pass\" name=\"pass\"></td></tr>\n"
        "<tr><td></td><td><button type=\"submit\"><span class=\"pre\">登 录</span></button></td></tr>\n"
        "</table>\n</form>")
                             .arg(esc(notice), esc(action), esc(look.accountField));
    return document(QStringLiteral("Veltrano 学习平台 - 登录"), {}, body);
}

// The frame around every page behind the login. Without the greeting there is neither a name nor a
// logout link, only the portal's title, but the navigation stays.
QString PageRenderer::loggedIn(
    const UserState& user, const PageLook& look, const QString& title, const QString& content)
{
    // The greeting reads "欢迎您:" + name + "个人中心" with nothing in between,
    // because kovrel takes the name as the text between those two markers.
    const QString greeting = look.greeting
        ? QStringLiteral("<div class=\"top\"><a href=\"/portal/logout.action\">退出系统</a> "
                         "欢迎您:%1<a href=\"/portal/index.action\">个人中心</a> "
                         "<span>每年规定总学时：90学时</span></div>\n")
              .arg(esc(user.displayName))
        : QStringLiteral("<div class=\"top\">Veltrano 继续教育学习平台</div>\n");
    // The greeting is joined on and not passed through arg(), so a percent sign in a display name
    // cannot disturb the content's placeholder.
    const QString body = greeting
        + QStringLiteral("<div class=\"nav\"><a href=\"/portal/index.action\">首页</a> | "
                         "<a href=\"/portal/courses.action\">未完成课程</a> | "
                         "<a href=\"/portal/classes.action\">我的专题班</a></div>\n%1")
              .arg(content);
    return document(title, {}, body);
}

QString PageRenderer::classList(const UserState& user)
{
    // The first "进入" is not a class: class N is the (N+1)-th "进入" link.
    QString rows = QStringLiteral("<tr><td>专题班学习须知</td><td><a href=\"/portal/notice.action\" "
                                  "target=\"_blank\">进入</a></td></tr>\n");
    // The id in the link starts at 1: id=1 stands for user.classes[0]. classPage() takes the index
    // starting at 0.
    for (int i = 0; i < int(user.classes.size()); ++i)
        rows += QStringLiteral("<tr><td>%1</td><td><a href=\"/portal/class.action?id=%2\" "
                               "target=\"_blank\">进入</a></td></tr>\n")
                    .arg(esc(user.classes[i].name), QString::number(i + 1));
    return QStringLiteral("<h3>我的专题班</h3>\n<table "
                          "class=\"classes\">\n<tr><th>专题班名称</th><th>操作</th></tr>\n%1</table>")
        .arg(rows);
}

QString PageRenderer::index(const UserState& user, const PageLook& look)
{
    const QString content
        = QStringLiteral("<p>欢迎使用 Veltrano 继续教育学习平台。您有 %1 门未完成课程。</p>\n%2")
              .arg(QString::number(user.listCourses().size()), classList(user));
    return loggedIn(user, look, QStringLiteral("Veltrano 学习平台 - 首页"), content);
}

// The row is the position in its table, counted from 0, and decides how an alternating course
// opens.
QString PageRenderer::playLink(const CourseState& course, int row)
{
    // The word stays on the page: its checks still find the list, with nothing to click.
    if (!course.playLink)
        return QStringLiteral("<span class=\"play-off\">播放</span>");
    const QString url = QStringLiteral("/portal/player.action?course=%1").arg(course.id);
    // When alternating, rows 0, 2, 4 get a plain link with a blank target and rows 1, 3, 5 open
    // their window by script, so one table shows both ways.
    const bool blank
        = course.spec.openBy == OpenBy::Blank || (course.spec.openBy == OpenBy::Alternate && row % 2 == 0);
    if (blank)
        return QStringLiteral("<a href=\"%1\" target=\"_blank\">播放</a>").arg(url);
    // Returning false keeps the browser from following the "#" after the window was opened.
    return QStringLiteral("<a href=\"#\" onclick=\"window.open('%1', '_blank'); return false;\">播放</a>")
        .arg(url);
}

// The courses are borrowed pointers and must not be null. Rows are counted anew in each table, so
// the same course can open differently on the course list and on a class page.
QString PageRenderer::courseTable(
    const QString& caption, const std::vector<const CourseState*>& courses, const PageLook& look)
{
    QString rows;
    for (int i = 0; i < int(courses.size()); ++i) {
        const CourseState& c = *courses[i];
        rows += QStringLiteral(
            "<tr><td>%1</td><td>视频</td><td>%2分钟</td><td>主讲教师</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(esc(c.spec.name), QString::number(c.spec.requiredMinutes), c.percentText(),
                        playLink(c, i));
    }
    return QStringLiteral(
        "<table class=\"courses\">\n<tr><td colspan=\"6\">%1</td></tr>\n"
        "<tr><th>%2</th><th>课件类型</th><th>学时</th><th>主讲</th><th>学习进度</th><th>操作</th></tr>\n"
        "%3</table>")
        .arg(esc(caption), esc(look.courseHeading), rows);
}

QString PageRenderer::courses(const UserState& user, const PageLook& look)
{
    const auto list = user.listCourses();
    // An empty list gives a sentence and no table at all, so there is no heading or play link to
    // be found.
    const QString content = list.empty()
        ? QStringLiteral("<p>您没有未完成的课程。</p>")
        : courseTable(QStringLiteral("未完成课程（共%1门）").arg(list.size()), list, look);
    return loggedIn(user, look, QStringLiteral("Veltrano 学习平台 - 未完成课程"), content);
}

QString PageRenderer::classes(const UserState& user, const PageLook& look)
{
    return loggedIn(user, look, QStringLiteral("Veltrano 学习平台 - 我的专题班"), classList(user));
}

// The index is used as it is, so it must lie within user.classes. The name is escaped for the
// heading but goes into the title as plain text, because document() escapes that.
QString PageRenderer::classPage(const UserState& user, int classIndex, const PageLook& look)
{
    const QString& name = user.classes[classIndex].name;
    const QString content
        = QStringLiteral("<h3>我的专题班：%1</h3>\n%2")
              .arg(esc(name), courseTable(QStringLiteral("专题班课程"), user.classCourses(classIndex), look));
    return loggedIn(user, look, QStringLiteral("我的专题班 - ") + name, content);
}

QString PageRenderer::notice(const UserState& user, const PageLook& look)
{
    return loggedIn(user, look, QStringLiteral("专题班学习须知"),
        QStringLiteral("<h3>专题班学习须知</h3><p>请按时完成专题班全部课程。</p>"));
}

// The token and the origin go into the frame's address unchanged, so they must be values that need
// no escaping. An empty origin makes the address relative to the player page's own server; another
// origin puts the courseware on a different one.
QString PageRenderer::player(
    const CourseState& course, const QString& playerToken, const QString& frameOrigin)
{
    // Makes the browser ask before the page is left. Both the prevented default and the return
    // value are set, since engines differ in which of them they heed.
    const QString head = QStringLiteral(
        "<script>window.addEventListener('beforeunload', function (e) {\n"
        "  e.preventDefault(); e.returnValue = '是否退出正在观看的课件'; return e.returnValue; });</script>");
    // Puts an object element in front of the iframe, so the first embedded element on the page is
    // not the courseware.
    const QString object = course.spec.objectFirst
        ? QStringLiteral("<object type=\"application/x-shockwave-flash\" width=\"468\" height=\"60\">"
                         "<param name=\"movie\" value=\"banner.swf\"><span>课程公告</span></object>\n")
        : QString();
    const QString body = QStringLiteral(
        "<h3>%1</h3>\n%2<iframe id=\"coursewareFrame\" name=\"coursewareFrame\" "
        "src=\"%3/portal/player/frame.action?player=%4\" width=\"900\" height=\"560\"></iframe>")
                             .arg(esc(course.spec.name), object, frameOrigin, playerToken);
    return document(course.spec.name + QStringLiteral(" - 课程学习"), head, body);
}

// The spec may name any of the three links, but they always appear in the order play, enter, text.
// Unknown names are ignored, and an empty list leaves an empty box. Every link calls kvStart() in
// the frame's script.
QString PageRenderer::startLinks(const CourseState& course)
{
    QString links;
    const QStringList& which = course.spec.startLinks;
    if (which.contains(QLatin1String("play")))
        links += QStringLiteral("<a href=\"#\" onclick=\"return kvStart(event);\"><img "
                                "src=\"images/play.png\" width=\"48\" height=\"48\" alt=\"\"></a>\n");
    if (which.contains(QLatin1String("enter")))
        links += QStringLiteral("<a href=\"#\" onclick=\"return kvStart(event);\"><img "
                                "src=\"images/enter-gray.gif\" width=\"48\" height=\"48\" alt=\"\"></a>\n");
    if (which.contains(QLatin1String("text")))
        links += QStringLiteral("<a href=\"#\" onclick=\"return kvStart(event);\">进入课程</a>\n");
    return QStringLiteral("<div class=\"start\">\n%1</div>").arg(links);
}

namespace {

// The player's own question, an element of the page above the player (not a
// script dialog), with a link beside the button that leaves the page.
QString questionBox(const CourseState& course, const QString& playerToken)
{
    // Hidden until kvAsk() shows it. The leave link is relative and resolves next to the frame's
    // own address, under /portal/player/.
    return QStringLiteral(
        "<div id=\"kvAsk\" role=\"dialog\" style=\"display: none; position: fixed; left: 120px; top: 90px; "
        "z-index: 10; background: #fff; border: 2px solid #1d5fa8; padding: 16px;\">\n"
        "<p>您还在学习吗？</p>\n"
        "<button type=\"button\" onclick=\"return kvAnswer(event);\">%1</button>\n"
        "<a href=\"leave.action?player=%2\">退出学习</a>\n"
        "</div>\n")
        .arg(esc(course.spec.guards.questionButton), playerToken);
}

} // namespace

// Builds the courseware inside the player. The guards of the course decide which parts exist and
// how strict the script is; heartbeatMs is the time between beats, and questionMs the time from
// the start, or from an answer, to the next question.
QString PageRenderer::frame(
    const CourseState& course, const QString& playerToken, int heartbeatMs, int questionMs)
{
    const ScenarioCourse::Guards& g = course.spec.guards;
    // Chromium quotes attribute values when it serialises markup, so the
    // flash variant also carries the literal text "id=myFlash" in its vars.
    const QString markers = course.spec.flashMarker
        ? QStringLiteral("<div id=\"myFlash\" data-flashvars=\"id=myFlash\">课件加载中</div>")
        : QStringLiteral("<h4>教师简介</h4><p>主讲教师从事本领域教学多年。</p>\n"
                         "<h4>课程简介</h4><p>%1</p>")
              .arg(esc(course.spec.name));
    // An audible medium (no `muted`): the engine's autoplay policy applies to it.
    const QString media = g.media
        ? QStringLiteral("<audio id=\"kvMedia\" src=\"media/silence.wav\" loop preload=\"auto\"></audio>\n")
        : QString();
    // The minutes only decide whether there are questions. The real delay is questionMs, so a test
    // can have them come much sooner.
    const QString question = g.questionMinutes > 0 ? questionBox(course, playerToken) : QString();
    // The switches the script reads, as one line of JavaScript. A course for trusted clicks
    // without pause or question and a beat of 10000 ms gives kvTrustedOnly = true, kvPauseAway =
    // false, kvAskMs = 0, kvBeatMs = 10000. A kvAskMs of 0 means that kvAsk() is never scheduled.
    const QString settings
        = QStringLiteral("var kvTrustedOnly = %1, kvPauseAway = %2, kvAskMs = %3, kvBeatMs = %4;\n")
              .arg(g.trusted ? QStringLiteral("true") : QStringLiteral("false"),
                  g.pause ? QStringLiteral("true") : QStringLiteral("false"))
              .arg(g.questionMinutes > 0 ? questionMs : 0)
              .arg(heartbeatMs);
    // The first accepted kvStart() begins the beats and schedules the question; later ones post
    // and play again but add no second timer. kvAnswer() schedules the next question only if one
    // is open, so no more than one is ever pending. The medium loops, so its clock can jump back:
    // with a length of 10 s, going from 9.5 to 0.5 gives -9 + 10 = 1 s played. Only one such jump
    // can be seen between two beats, so the beat has to be shorter than the medium.
    const QString script = QStringLiteral(
        "<script>\n"
        "var kvToken = %1;\n%2"
        "var kvStarted = false, kvAsking = false;\n"
        "var kvMedia = document.getElementById('kvMedia');\n"
        "var kvPlayed = 0, kvLastTime = 0;\n"
        "function kvPost(what, query) {\n"
        "  return fetch('/portal/player/' + what + '.action?player=' + kvToken + (query || ''), {method: "
        "'POST', credentials: 'same-origin'})\n"
        "    .then(function (r) { return r.text(); })\n"
        "    .then(function (t) { if (t && what === 'heartbeat') "
        "document.getElementById('kvStatus').textContent = t; })\n"
        "    .catch(function () {});\n"
        "}\n"
        "function kvEvent(what) { kvPost('event', '&what=' + what); }\n"
        // Seconds of media played so far, read off the medium's own clock.
        "function kvMediaPlayed() {\n"
        "  var t = kvMedia.currentTime, d = t - kvLastTime;\n"
        "  if (d < 0 && isFinite(kvMedia.duration)) d += kvMedia.duration;\n"
        "  if (d > 0) kvPlayed += d;\n"
        "  kvLastTime = t;\n"
        "  return '&media=' + kvPlayed.toFixed(3);\n"
        "}\n"
        "function kvSendBeat() {\n"
        "  var q = kvMedia ? kvMediaPlayed() : '';\n"
        "  q += '&visible=' + (document.visibilityState === 'visible' ? 1 : 0);\n"
        "  if (kvAsking) q += '&asked=1';\n"
        "  kvPost('heartbeat', q);\n"
        "}\n"
        // As for the hidden event: a document being closed goes hidden first,
        // and its timers never run again; one still there a moment later beats as hidden.
        "function kvBeat() {\n"
        "  if (document.visibilityState === 'visible') kvSendBeat(); else setTimeout(kvSendBeat, 50);\n"
        "}\n"
        "function kvPlay() {\n"
        "  if (kvMedia) kvMedia.play().catch(function (e) { if (e.name === 'NotAllowedError') "
        "kvEvent('refused'); });\n"
        "}\n"
        "function kvStart(e) {\n"
        "  if (kvTrustedOnly && !(e && e.isTrusted)) { kvEvent('untrusted'); return false; }\n"
        "  kvPost('start');\n"
        "  kvPlay();\n"
        "  if (!kvStarted) {\n"
        "    kvStarted = true;\n"
        "    setInterval(kvBeat, kvBeatMs);\n"
        "    if (kvAskMs > 0) setTimeout(kvAsk, kvAskMs);\n"
        "  }\n"
        "  return false;\n"
        "}\n"
        // A question pauses the medium, as real players do; its answer plays it again.
        "function kvAsk() {\n"
        "  kvAsking = true;\n"
        "  if (kvMedia) kvMedia.pause();\n"
        "  document.getElementById('kvAsk').style.display = 'block';\n"
        "  kvEvent('asked');\n"
        "}\n"
        "function kvAnswer(e) {\n"
        "  if (kvTrustedOnly && !(e && e.isTrusted)) { kvEvent('untrusted'); return false; }\n"
        "  if (!kvAsking) return false;\n"
        "  kvAsking = false;\n"
        "  document.getElementById('kvAsk').style.display = 'none';\n"
        "  kvEvent('answered');\n"
        "  kvPlay();\n"
        "  setTimeout(kvAsk, kvAskMs);\n"
        "  return false;\n"
        "}\n"
        // A document being closed goes hidden too; only one that is still there a moment later counts.
        "document.addEventListener('visibilitychange', function () {\n"
        "  if (document.visibilityState === 'visible') return;\n"
        "  setTimeout(function () { if (document.visibilityState !== 'visible') kvEvent('hidden'); }, 50);\n"
        "  if (kvPauseAway && kvMedia && !kvMedia.paused) { kvMedia.pause(); kvEvent('paused'); }\n"
        "});\n"
        "window.addEventListener('blur', function () {\n"
        "  if (kvPauseAway && kvMedia && !kvMedia.paused) { kvMedia.pause(); kvEvent('paused'); }\n"
        "});\n"
        "</script>")
                               .arg(jsString(playerToken), settings);
    // The script comes last because it looks up kvMedia while the page is still being parsed;
    // placed before the audio element it would find nothing and report no media time.
    const QString body = QStringLiteral("%1\n<div id=\"kvStatus\">未开始学习</div>\n%2\n%3%4%5")
                             .arg(startLinks(course), markers, media, question, script);
    return document(QStringLiteral("课件"), {}, body);
}

// A bare page for a status: the number serves as both title and heading, and the text is escaped.
QString PageRenderer::message(int status, const QString& text)
{
    return document(QString::number(status), {},
        QStringLiteral("<h1>%1</h1><p>%2</p>").arg(QString::number(status), esc(text)));
}
