/*
 * Builds the Scenario that drives the simulator, either from JSON text or as a ready-made demo.
 * parse() walks down from the root to users, classes and courses, then reads the faults and the
 * update page. A helper that meets a value it refuses throws through fail(), and fromJson() alone
 * catches that and turns it into a message, so a half-read scenario is not handed out. Many
 * optional values of the wrong type quietly fall back to their defaults instead.
 */
#include "Scenario.h"

#include "PageRenderer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// A type of its own lets fromJson() catch refused scenarios only; other exceptions, such as
// running out of memory, pass through.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// [[noreturn]] is what allows parseOpenBy() to end in a call to this without returning a value.
[[noreturn]] void fail(const QString& what)
{
    throw ScenarioError(what.toStdString());
}

// A missing key reads as an undefined value and is refused like a number or an empty string. A
// string of blanks passes.
QString requiredString(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().isEmpty())
        fail(where + QStringLiteral(": \"%1\" must be a non-empty string").arg(QLatin1String(key)));
    return v.toString();
}

OpenBy parseOpenBy(const QString& s, const QString& where)
{
    // A missing or non-string "open" arrives here as an empty string and so means alternate. The
    // comparison is case-sensitive.
    if (s.isEmpty() || s == QLatin1String("alternate"))
        return OpenBy::Alternate;
    if (s == QLatin1String("blank"))
        return OpenBy::Blank;
    if (s == QLatin1String("script"))
        return OpenBy::Script;
    fail(where + QStringLiteral(": \"open\" must be blank, script or alternate"));
}

ScenarioCourse parseCourse(const QJsonObject& o, const QString& where)
{
    ScenarioCourse c;
    c.name = requiredString(o, "name", where);
    c.requiredMinutes = o.value(QLatin1String("requiredMinutes")).toDouble(c.requiredMinutes);
    // CourseState::percent() divides by this time, so zero must not get through.
    if (c.requiredMinutes <= 0)
        fail(where + QStringLiteral(": \"requiredMinutes\" must be positive"));
    // Out-of-range numbers are clamped, not refused: 150 becomes 100 and -5 becomes 0. toInt()
    // accepts whole numbers only, so 37.5 reads as 0.
    c.startPercent = qBound(0, o.value(QLatin1String("progress")).toInt(0), 100);
    c.openBy = parseOpenBy(o.value(QLatin1String("open")).toString(), where);
    // When the key is there its list replaces the default one entirely, so an empty array leaves
    // the course with no start links.
    if (o.contains(QLatin1String("startLinks"))) {
        c.startLinks.clear();
        for (const QJsonValue& v : o.value(QLatin1String("startLinks")).toArray()) {
            const QString s = v.toString();
            if (s != QLatin1String("play") && s != QLatin1String("enter") && s != QLatin1String("text"))
                fail(where + QStringLiteral(": start links are play, enter or text"));
            c.startLinks << s;
        }
    }
    c.flashMarker = o.value(QLatin1String("marker")).toString() == QLatin1String("flash");
    c.objectFirst = o.value(QLatin1String("objectFirst")).toBool(false);
    // -1 means no limit, as CourseState::creditStopped() expects; a 0 in the scenario stops credit
    // from the start.
    c.stallAtPercent = o.value(QLatin1String("stallAt")).toInt(-1);
    c.playLink = o.value(QLatin1String("playLink")).toBool(true);
    // Flags are only ever switched on, so order and repeats in the list do not matter. "pause"
    // brings "media" with it, which makes heartbeats depend on the medium moving as well.
    for (const QJsonValue& v : o.value(QLatin1String("guards")).toArray()) {
        const QString g = v.toString();
        if (g == QLatin1String("media"))
            c.guards.media = true;
        else if (g == QLatin1String("trusted"))
            c.guards.trusted = true;
        else if (g == QLatin1String("visible"))
            c.guards.visible = true;
        else if (g == QLatin1String("pause"))
            c.guards.pause = c.guards.media = true;
        else
            fail(where + QStringLiteral(": \"guards\" holds media, trusted, visible or pause"));
    }
    // 0, also the value for a missing key, switches the question off. The button text below is
    // checked either way.
    c.guards.questionMinutes = o.value(QLatin1String("questionMinutes")).toDouble(0);
    if (c.guards.questionMinutes < 0)
        fail(where + QStringLiteral(": \"questionMinutes\" must not be negative"));
    c.guards.questionButton = o.value(QLatin1String("questionButton")).toString(c.guards.questionButton);
    if (c.guards.questionButton.trimmed().isEmpty())
        fail(where + QStringLiteral(": \"questionButton\" must not be empty"));
    return c;
}

// An entry that is not an object reads as an empty one and fails on its missing name, with a
// message such as: user 1 course 2: "name" must be a non-empty string. A missing list gives no
// courses.
std::vector<ScenarioCourse> parseCourses(const QJsonArray& a, const QString& where)
{
    std::vector<ScenarioCourse> out;
    for (int i = 0; i < a.size(); ++i)
        out.push_back(parseCourse(a.at(i).toObject(), where + QStringLiteral(" course %1").arg(i + 1)));
    return out;
}

// `where` grows with each level and counts from 1, so a message can point to "user 2 class 1
// course 3".
ScenarioUser parseUser(const QJsonObject& o, int index)
{
    const QString where = QStringLiteral("user %1").arg(index + 1);
    ScenarioUser u;
    u.account = requiredString(o, "account", where);
    u.password = requiredString(o, "password", where);
    // Falls back to the account when the name is missing or not a string; an empty string is kept
    // as it is.
    u.displayName = o.value(QLatin1String("displayName")).toString(u.account);
    u.courses = parseCourses(o.value(QLatin1String("courses")).toArray(), where);
    const QJsonArray classes = o.value(QLatin1String("classes")).toArray();
    for (int i = 0; i < classes.size(); ++i) {
        const QJsonObject co = classes.at(i).toObject();
        const QString cw = where + QStringLiteral(" class %1").arg(i + 1);
        // Order matters: the position of a class here becomes the classIndex of its courses in
        // PortalState.
        u.classes.push_back({ requiredString(co, "name", cw),
            parseCourses(co.value(QLatin1String("courses")).toArray(), cw) });
    }
    return u;
}

// Appends each kind of fault in scenario order. Only "path" is required, since the other values
// have defaults, such as status 500 for an error.
void parseFaults(const QJsonObject& f, Scenario& s)
{
    for (const QJsonValue& v : f.value(QLatin1String("dialogs")).toArray()) {
        const QJsonObject o = v.toObject();
        DialogFault d { requiredString(o, "path", QStringLiteral("dialog fault")),
            o.value(QLatin1String("kind")).toString(QStringLiteral("alert")),
            o.value(QLatin1String("text")).toString(QStringLiteral("提示")),
            o.value(QLatin1String("times")).toInt(0) };
        // Checking against the renderer's own list makes a misspelled kind fail when the scenario
        // is loaded, not when the page is served.
        if (!PageRenderer::dialogKinds().contains(d.kind))
            fail(QStringLiteral("dialog fault: \"kind\" must be one of %1")
                     .arg(PageRenderer::dialogKinds().join(QStringLiteral(", "))));
        s.dialogs.push_back(d);
    }
    for (const QJsonValue& v : f.value(QLatin1String("slow")).toArray()) {
        const QJsonObject o = v.toObject();
        s.slow.push_back({ requiredString(o, "path", QStringLiteral("slow fault")),
            o.value(QLatin1String("delayMs")).toInt(0) });
    }
    for (const QJsonValue& v : f.value(QLatin1String("errors")).toArray()) {
        const QJsonObject o = v.toObject();
        s.errors.push_back({ requiredString(o, "path", QStringLiteral("error fault")),
            o.value(QLatin1String("status")).toInt(500), o.value(QLatin1String("times")).toInt(0) });
    }
}

// `u` comes in holding its defaults, and a missing key keeps them. The encoding is lowercased
// before the check, so "GB18030" is accepted.
void parseUpdate(const QJsonObject& o, UpdatePage& u)
{
    u.path = o.value(QLatin1String("path")).toString(u.path);
    u.date = o.value(QLatin1String("date")).toString(u.date);
    u.encoding = o.value(QLatin1String("encoding")).toString(u.encoding).toLower();
    if (!u.path.startsWith(QLatin1Char('/')))
        fail(QStringLiteral("update: \"path\" must start with /"));
    if (u.encoding != QLatin1String("utf-8") && u.encoding != QLatin1String("gb18030"))
        fail(QStringLiteral("update: \"encoding\" must be utf-8 or gb18030"));
}

// A missing "users" list gives a portal without users, not an error. Each section falls back to an
// empty object or array, so an empty root object is checked against the defaults alone.
Scenario parse(const QJsonObject& root)
{
    Scenario s;
    const QJsonArray users = root.value(QLatin1String("users")).toArray();
    for (int i = 0; i < users.size(); ++i)
        s.users.push_back(parseUser(users.at(i).toObject(), i));
    // 0, the default, means that sessions do not end by age.
    s.sessionMinutes = root.value(QLatin1String("sessionMinutes")).toDouble(0);
    s.heartbeatSeconds = root.value(QLatin1String("heartbeatSeconds")).toDouble(s.heartbeatSeconds);
    if (s.heartbeatSeconds <= 0)
        fail(QStringLiteral("\"heartbeatSeconds\" must be positive"));
    s.loginAction = root.value(QLatin1String("loginAction")).toString(s.loginAction);
    // The server keeps its control endpoints under /__sim/, so the login must not be placed among
    // them.
    if (!s.loginAction.startsWith(QLatin1Char('/')) || s.loginAction.startsWith(QLatin1String("/__sim/")))
        fail(QStringLiteral("\"loginAction\" must be a path outside /__sim/"));
    const QString frameOrigin
        = root.value(QLatin1String("playerFrameOrigin")).toString(QStringLiteral("portal"));
    if (frameOrigin != QLatin1String("portal") && frameOrigin != QLatin1String("second-port"))
        fail(QStringLiteral("\"playerFrameOrigin\" must be portal or second-port"));
    s.playerFrameElsewhere = frameOrigin == QLatin1String("second-port");
    s.look.accountField = root.value(QLatin1String("accountField")).toString(s.look.accountField);
    // Must start with a letter: "user_1" passes, "1user" and "user-name" do not. Being static, the
    // pattern is compiled once.
    static const QRegularExpression fieldName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!fieldName.match(s.look.accountField).hasMatch() || s.look.accountField == QLatin1String("pass"))
        fail(QStringLiteral("\"accountField\" must be a name of letters, digits and _ other than pass"));
    s.look.greeting = root.value(QLatin1String("greeting")).toBool(true);
    s.look.courseHeading = root.value(QLatin1String("courseHeading")).toString(s.look.courseHeading);
    if (s.look.courseHeading.trimmed().isEmpty())
        fail(QStringLiteral("\"courseHeading\" must not be empty"));
    parseFaults(root.value(QLatin1String("faults")).toObject(), s);
    parseUpdate(root.value(QLatin1String("update")).toObject(), s.update);
    return s;
}

// Skips the checks of parseCourse(), so callers must pass positive minutes and a percentage from 0
// to 100.
ScenarioCourse demoCourse(const char* name, double minutes, int percent)
{
    ScenarioCourse c;
    c.name = QString::fromUtf8(name);
    c.requiredMinutes = minutes;
    c.startPercent = percent;
    return c;
}

} // namespace

// `error` may be null and is written only on failure. Text that does not parse gives the parser's
// message; valid JSON of another shape, such as an array, has no parser error and needs the
// wording below.
std::optional<Scenario> Scenario::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject()) {
        if (error)
            *error = pe.error == QJsonParseError::NoError
                ? QStringLiteral("the scenario is not a JSON object")
                : pe.errorString();
        return std::nullopt;
    }
    try {
        return parse(doc.object());
    } catch (const ScenarioError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// There is at least one user, whatever the number asked for. The class holds one finished course
// and one at 20%, so both states can be seen from the start.
Scenario Scenario::demo(int users)
{
    ScenarioUser u;
    u.account = QStringLiteral("demo");
    u.password = QStringLiteral("demo");
    u.displayName = QStringLiteral("演示学员");
    // The second course's player asks whether the learner is still there, as
    // many real ones do: a newcomer sees kovrel answer it.
    ScenarioCourse asking = demoCourse("职业道德概论（演示）", 3, 0);
    asking.guards.questionMinutes = 1;
    u.courses = { demoCourse("安全生产基础（演示）", 2, 10), asking };
    u.classes.push_back({ QStringLiteral("2016年度专业技术人员专题班（演示）"),
        { demoCourse("专业技术人员创新能力（演示）", 2, 100),
            demoCourse("专业技术人员心理健康（演示）", 2, 20) } });
    Scenario s;
    s.users.push_back(u);
    // Counting starts at 2 because the first user is already in: demo(3) gives demo, demo2 and
    // demo3, each with its account as password. The copies have the same courses, but PortalState
    // gives each its own ids and progress.
    for (int n = 2; n <= users; ++n) {
        ScenarioUser copy = u;
        copy.account = copy.password = QStringLiteral("demo%1").arg(n);
        copy.displayName = QStringLiteral("演示学员%1").arg(n);
        s.users.push_back(copy);
    }
    return s;
}
