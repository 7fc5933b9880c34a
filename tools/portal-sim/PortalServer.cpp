#include "PortalServer.h"

#include "PageRenderer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <thread>

namespace {

const char* const kCookie = "JSESSIONID";
const char* const kHtml = "text/html; charset=utf-8";

// A pattern ending in "*" matches every path that starts with the rest.
bool pathMatches(const QString& pattern, const std::string& path)
{
    const QString p = QString::fromStdString(path);
    if (pattern.endsWith(QLatin1Char('*')))
        return p.startsWith(pattern.chopped(1));
    // Without a trailing star the whole path must be equal, case included. req.path carries no
    // query string, so a pattern containing "?id=1" would not match.
    return p == pattern;
}

// Reads query parameters and form fields alike. A missing one comes back as an empty string, so
// callers that must tell missing from empty use has_param() first.
QString param(const httplib::Request& req, const char* key)
{
    return QString::fromStdString(req.get_param_value(key));
}

// Returns the first cookie of that name, or nullopt if there is none; "name=" with nothing after
// it gives an empty string instead.
std::optional<QString> cookieValue(const httplib::Request& req, const QString& name)
{
    const QString header = QString::fromStdString(req.get_header_value("Cookie"));
    for (const QString& part : header.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString kv = part.trimmed();
        // The "=" is part of the comparison so that a longer name with the same beginning, such as
        // JSESSIONID2, does not match. Later "=" signs stay in the value.
        if (kv.startsWith(name + QLatin1Char('=')))
            return kv.mid(name.size() + 1);
    }
    return std::nullopt;
}

void sendText(httplib::Response& res, int status, const QString& text)
{
    res.status = status;
    res.set_content(text.toStdString(), "text/plain; charset=utf-8");
}

// 1x1 images: the player's start links are recognised by their file names.
const QByteArray& playPng()
{
    static const QByteArray bytes = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    return bytes;
}

const QByteArray& enterGif()
{
    static const QByteArray bytes
        = QByteArray::fromBase64("R0lGODlhAQABAIAAAKqqqv///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");
    return bytes;
}

// Two seconds of silence (8 kHz, 8-bit mono WAV): a medium that plays, and
// that nobody hears.
const QByteArray& silenceWav()
{
    // Built once on first use; initialisation of a function's static is thread-safe, so pool
    // threads may ask for it at the same time.
    static const QByteArray bytes = [] {
        const quint32 samples = 16000;
        QByteArray b;
        // WAV numbers are little-endian whatever the host is, hence the byte-by-byte writing:
        // 16000 is 0x3E80 and goes out as 80 3E 00 00.
        auto u32 = [&b](quint32 v) {
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xff));
        };
        auto u16 = [&b](quint16 v) {
            b.append(char(v & 0xff));
            b.append(char(v >> 8));
        };
        b.append("RIFF");
        // The RIFF size leaves out its own first 8 bytes: a 44-byte header plus 16000 samples is
        // 16044 bytes, so 16036 is written. Change `samples` and both size fields follow.
        u32(36 + samples);
        b.append("WAVEfmt ");
        u32(16);
        u16(1); // PCM
        u16(1); // mono
        u32(8000); // samples per second
        u32(8000); // bytes per second
        u16(1); // block size
        u16(8); // bits per sample
        b.append("data");
        u32(samples);
        // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80; zeros would be the
        // lowest level, not silence.
        b.append(QByteArray(samples, char(0x80)));
        return b;
    }();
    return bytes;
}

} // namespace

namespace {

// Gives a plain or a TLS server behind the same base type, so the rest of the class need not know
// which it has. The temporary byte arrays live until the constructor call ends, which is long
// enough for the paths passed to it.
std::unique_ptr<httplib::Server> makeServer(const TlsFiles& tls)
{
    if (tls.isEmpty())
        return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(
        tls.certificate.toLocal8Bit().constData(), tls.key.toLocal8Bit().constData());
}

} // namespace

// m_server refers to the object held by m_ownServer, so that pointer must be initialised first.
// m_dialogUsed and m_errorUsed run parallel to the scenario's lists: entry i counts the uses of
// fault i.
PortalServer::PortalServer(const Scenario& scenario, const SimClock& clock, const TlsFiles& tls)
    : m_scenario(scenario)
    , m_clock(clock)
    , m_tls(tls)
    , m_state(scenario, clock)
    , m_ownServer(makeServer(tls))
    , m_server(*m_ownServer)
    , m_dialogUsed(scenario.dialogs.size(), 0)
    , m_errorUsed(scenario.errors.size(), 0)
{
    setUpServer(m_server, QString());
    addControlRoutes();
    m_server.Get(
        "/portal/player.action", [this](const Request& req, Response& res) { openPlayer(req, res); });
    // Only the frame and its requests move to the second server; the player page that embeds it
    // stays on the portal. Cookies are not separated by port, so the session cookie set by the
    // portal reaches the frame's server on the same host too.
    if (scenario.playerFrameElsewhere) {
        m_frameServer = makeServer(tls);
        setUpServer(*m_frameServer, QStringLiteral("frame-origin:"));
        addPlayerRoutes(*m_frameServer);
    } else {
        addPlayerRoutes(m_server);
    }
    // Must stay last: httplib tries routes in the order of registration, and this call ends with a
    // GET route for ".*" that would swallow GET routes added after it.
    addPortalRoutes();
}

// The frame thread uses members of this object, so it has to end before they go. Destroying a
// std::thread that is still joinable would also terminate the program; it is not joinable if
// listen() never started it.
PortalServer::~PortalServer()
{
    stop();
    if (m_frameThread.joinable())
        m_frameThread.join();
}

void PortalServer::setUpServer(httplib::Server& server, const QString& hitPrefix)
{
    // Browsers keep several connections alive per tab; each holds a worker.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle kept-alive connection holds up stopping for this long.
    server.set_keep_alive_timeout(2);
    // hitPrefix is captured by value because the handler outlives this call. It keeps the hits of
    // the two servers apart, for example "frame-origin:/portal/player/frame.action".
    server.set_pre_routing_handler(
        [this, hitPrefix](const Request& req, Response& res) { return preRoute(req, res, hitPrefix); });
}

// Returns the portal's port, or -1 if either server cannot be bound. Port 0 picks a free one. The
// frame's server takes a free port in each case, and that port must be known before frameOrigin()
// is used in a page.
int PortalServer::bind(int port)
{
    if (m_frameServer) {
        m_framePort = m_frameServer->bind_to_any_port("127.0.0.1");
        if (m_framePort <= 0)
            return -1;
    }
    if (port == 0)
        return m_server.bind_to_any_port("127.0.0.1");
    return m_server.bind_to_port("127.0.0.1", port) ? port : -1;
}

// Blocks in the portal's accept loop while the frame's server runs on its own thread. When the
// portal stops, for whatever reason, the frame's server is stopped with it; the join is left to
// the destructor. m_frameThread must not be joinable on entry, since assigning to a joinable
// thread terminates the program.
bool PortalServer::listen()
{
    if (m_frameServer)
        m_frameThread = std::thread([this] { m_frameServer->listen_after_bind(); });
    const bool ok = m_server.listen_after_bind();
    if (m_frameServer)
        m_frameServer->stop();
    return ok;
}

void PortalServer::stop()
{
    m_server.stop();
    if (m_frameServer)
        m_frameServer->stop();
}

QString PortalServer::frameOrigin() const
{
    return m_frameServer ? QStringLiteral("%1://127.0.0.1:%2").arg(scheme()).arg(m_framePort) : QString();
}

// Hands over the length of a requested outage in real time and clears it, so each request is
// reported once. After listen() returns, nullopt tells a plain stop from one asked for through
// /__sim/down.
std::optional<std::chrono::milliseconds> PortalServer::takeOutage()
{
    std::lock_guard lock(m_faultMutex);
    return std::exchange(m_outage, std::nullopt);
}

// Decides whether a fault strikes once more and counts it if so. With times 2 the calls see used 0
// and 1 and succeed, then 2 and fail; times 0 or below means no limit. Call it only after the path
// has matched, or the use is wasted, and with m_faultMutex held.
bool PortalServer::takeFault(int& used, int times)
{
    if (times > 0 && used >= times)
        return false;
    ++used;
    return true;
}

// Runs before routing on both servers. Unhandled lets the request go on to its route; Handled ends
// it with the error page set here. That page does not go through sendHtml(), so it uses up no
// dialog fault.
httplib::Server::HandlerResponse PortalServer::preRoute(
    const Request& req, Response& res, const QString& hitPrefix)
{
    if (req.path.rfind("/__sim/", 0) == 0)
        return httplib::Server::HandlerResponse::Unhandled;
    int delayMs = 0;
    std::optional<int> errorStatus;
    {
        std::lock_guard lock(m_faultMutex);
        ++m_hits[hitPrefix.toStdString() + req.path];
        QJsonObject headers;
        for (const auto& [name, value] : req.headers) {
            const QString key = QString::fromStdString(name).toLower();
            if (key != QLatin1String("cookie"))
                headers.insert(key, QString::fromStdString(value));
        }
        // Keyed by path without the prefix, so the newest request on either server replaces the
        // one before. Cookies are left out, and of repeated header names the last value stays.
        m_lastHeaders[req.path] = headers;
        // Matching delays do not add up; the longest wins, so 200 and 500 give 500.
        for (const SlowFault& f : m_scenario.slow)
            if (pathMatches(f.path, req.path))
                delayMs = std::max(delayMs, f.delayMs);
        // The first matching fault that still has uses left decides the status, and the loop ends
        // there so that later ones keep their count. An exhausted fault lets the next one take its
        // place.
        for (size_t i = 0; i < m_scenario.errors.size() && !errorStatus; ++i) {
            const ErrorFault& f = m_scenario.errors[i];
            if (pathMatches(f.path, req.path) && takeFault(m_errorUsed[i], f.times))
                errorStatus = f.status;
        }
        // Faults added at run time come after the scenario's. errorStatus is tested first so that
        // takeFault() is not called, and no use spent, once an error has been chosen.
        for (auto& [f, used] : m_addedErrors) {
            if (!errorStatus && pathMatches(f.path, req.path) && takeFault(used, f.times))
                errorStatus = f.status;
        }
    }
    // Sleeps after the lock is released; otherwise one slow path would hold up requests on all the
    // others. Only this request's worker waits.
    if (delayMs > 0)
        std::this_thread::sleep_for(m_clock.realMs(delayMs));
    if (!errorStatus)
        return httplib::Server::HandlerResponse::Unhandled;
    res.status = *errorStatus;
    res.set_content(
        PageRenderer::message(*errorStatus, QStringLiteral("服务器忙，请稍后再试。")).toStdString(), kHtml);
    return httplib::Server::HandlerResponse::Handled;
}

// Gives the account behind the session cookie, or nullopt if there is no cookie or m_state does
// not know a session for it.
std::optional<QString> PortalServer::liveUser(const Request& req) const
{
    const std::optional<QString> token = cookieValue(req, QLatin1String(kCookie));
    return token ? m_state.sessionUser(*token) : std::nullopt;
}

// On nullopt the login page has already been written to `res`, at the requested address and
// without a redirect, so the caller must return at once. The user is returned by value, and
// handlers render from that copy.
std::optional<UserState> PortalServer::requireUser(const Request& req, Response& res)
{
    const std::optional<QString> account = liveUser(req);
    std::optional<UserState> user = account ? m_state.user(*account) : std::nullopt;
    if (!user)
        sendLogin(req, res, QString());
    return user;
}

// Unlike errors, all matching dialogs apply to one page. Each script goes directly before </body>,
// so they run in list order, the scenario's first and the added ones after. The status is left
// alone: a caller that wants other than 200 sets it itself.
void PortalServer::sendHtml(const Request& req, Response& res, const QString& html)
{
    QString page = html;
    {
        std::lock_guard lock(m_faultMutex);
        for (size_t i = 0; i < m_scenario.dialogs.size(); ++i) {
            const DialogFault& f = m_scenario.dialogs[i];
            if (pathMatches(f.path, req.path) && takeFault(m_dialogUsed[i], f.times))
                page.replace(QLatin1String("</body>"),
                    PageRenderer::dialogScript(f.kind, f.text) + QLatin1String("</body>"));
        }
        for (auto& [f, used] : m_addedDialogs) {
            if (pathMatches(f.path, req.path) && takeFault(used, f.times))
                page.replace(QLatin1String("</body>"),
                    PageRenderer::dialogScript(f.kind, f.text) + QLatin1String("</body>"));
        }
    }
    // A page taken from the browser's cache would cause no request, and so no hit, no fault and no
    // session check.
    res.set_header("Cache-Control", "no-store");
    res.set_content(page.toStdString(), kHtml);
}

void PortalServer::sendLogin(const Request& req, Response& res, const QString& notice)
{
    sendHtml(req, res, PageRenderer::login(notice, m_scenario.loginAction, m_scenario.look));
}

// The account field's name comes from the scenario, while the password field is "pass". Spaces
// around the account are dropped, those in the password are kept. A refused login shows the form
// again with a notice and sets no cookie.
void PortalServer::login(const Request& req, Response& res)
{
    // Kept in a variable so that the bytes outlive the pointer passed to param().
    const QByteArray accountField = m_scenario.look.accountField.toUtf8();
    const std::optional<QString> token
        = m_state.login(param(req, accountField.constData()).trimmed(), param(req, "pass"));
    if (!token) {
        sendLogin(req, res, QStringLiteral("用户名或密码错误，请重新输入。"));
        return;
    }
    res.set_header("Set-Cookie",
        QStringLiteral("%1=%2; Path=/; HttpOnly; SameSite=Lax")
            .arg(QLatin1String(kCookie), *token)
            .toStdString());
    // 303 makes the browser fetch the index with GET, so reloading it does not post the password
    // again.
    res.set_redirect("/portal/index.action", 303);
}

void PortalServer::addPortalRoutes()
{
    m_server.Get("/", [](const Request&, Response& res) { res.set_redirect("/portal/index.action"); });
    m_server.Get(
        "/portal/login.action", [this](const Request& req, Response& res) { sendLogin(req, res, {}); });
    m_server.Post(
        m_scenario.loginAction.toStdString(), [this](const Request& req, Response& res) { login(req, res); });
    m_server.Get("/portal/logout.action", [this](const Request& req, Response& res) {
        if (const auto token = cookieValue(req, QLatin1String(kCookie)))
            m_state.logout(*token);
        res.set_redirect("/portal/login.action");
    });
    // Turns a render function into a route handler that needs a login. The inner lambda copies
    // `render` because it is stored in the server and runs long after this function has returned.
    const auto page = [this](QString (*render)(const UserState&, const PageLook&)) {
        return [this, render](const Request& req, Response& res) {
            if (const auto user = requireUser(req, res))
                sendHtml(req, res, render(*user, m_scenario.look));
        };
    };
    m_server.Get("/portal/index.action", page(&PageRenderer::index));
    m_server.Get("/portal/courses.action", page(&PageRenderer::courses));
    m_server.Get("/portal/classes.action", page(&PageRenderer::classes));
    m_server.Get("/portal/notice.action", page(&PageRenderer::notice));
    m_server.Get("/portal/class.action", [this](const Request& req, Response& res) {
        const auto user = requireUser(req, res);
        if (!user)
            return;
        // Ids in links count from 1, the vector from 0: id=1 is index 0. A missing or non-numeric
        // id becomes 0 and then -1, which the range check turns into a 404.
        const int index = param(req, "id").toInt() - 1;
        if (index < 0 || index >= int(user->classes.size())) {
            res.status = 404;
            sendHtml(req, res, PageRenderer::message(404, QStringLiteral("没有这个专题班。")));
            return;
        }
        sendHtml(req, res, PageRenderer::classPage(*user, index, m_scenario.look));
    });
    // Catches the GET paths no earlier route took. The update page is served from here without a
    // login and without dialog faults, since sendUpdate() does not use sendHtml().
    m_server.Get(".*", [this](const Request& req, Response& res) {
        if (QString::fromStdString(req.path) == m_scenario.update.path) {
            sendUpdate(res);
            return;
        }
        res.status = 404;
        sendHtml(req, res, PageRenderer::message(404, QStringLiteral("页面不存在。")));
    });
}

// Opens a player for the course in m_state and puts its token into the page, where the later frame
// and player requests get it from. course(id) is dereferenced unchecked, so m_state.openPlayer()
// must give a token only for a course this user has.
void PortalServer::openPlayer(const Request& req, Response& res)
{
    const auto user = requireUser(req, res);
    if (!user)
        return;
    const int id = param(req, "course").toInt();
    const std::optional<QString> token = m_state.openPlayer(user->account, id);
    if (!token) {
        res.status = 404;
        sendHtml(req, res, PageRenderer::message(404, QStringLiteral("没有这门课程。")));
        return;
    }
    sendHtml(req, res, PageRenderer::player(*user->course(id), *token, frameOrigin()));
}

// Goes from the player token to a course id and from there to the logged-in user's own course. An
// unknown token and a course the user lacks both end in the 404.
void PortalServer::openFrame(const Request& req, Response& res)
{
    const auto user = requireUser(req, res);
    if (!user)
        return;
    const QString token = param(req, "player");
    const std::optional<int> id = m_state.playerCourse(token);
    const CourseState* course = id ? user->course(*id) : nullptr;
    if (!course) {
        res.status = 404;
        sendHtml(req, res, PageRenderer::message(404, QStringLiteral("课件不存在。")));
        return;
    }
    sendHtml(req, res,
        PageRenderer::frame(*course, token, m_state.heartbeatRealMs(), m_state.questionRealMs(*course)));
}

// Handles both the start of a player and its heartbeats. Without "media" the Beat keeps its
// default; the page counts as visible unless "visible" is "0", and as asked only if "asked" is
// "1".
void PortalServer::playerPost(const Request& req, Response& res, bool start)
{
    const QString token = param(req, "player");
    const std::optional<QString> account = liveUser(req);
    PortalState::Beat beat;
    if (req.has_param("media"))
        beat.mediaPlayed = param(req, "media").toDouble();
    beat.visible = param(req, "visible") != QLatin1String("0");
    beat.asked = param(req, "asked") == QLatin1String("1");
    // Starting needs a live login, but a heartbeat is passed on even without one, with an empty
    // account. m_state.heartbeat() must then return false, because *account is read below once ok
    // is true.
    const bool ok
        = start ? account && m_state.startPlayer(*account, token) : m_state.heartbeat(account, token, beat);
    if (!ok) {
        sendText(res, 403, QStringLiteral("登录已失效，学习时间不计。"));
        return;
    }
    // Read again after the beat, so that the percentage in the answer includes what it has just
    // added.
    const std::optional<UserState> user = m_state.user(*account);
    const std::optional<int> id = m_state.playerCourse(token);
    const CourseState* course = user && id ? user->course(*id) : nullptr;
    sendText(
        res, 200, QStringLiteral("正在学习，学习进度 %1").arg(course ? course->percentText() : QString()));
}

// Called for the portal or for the frame's server, whichever serves the player. The media patterns
// begin with ".*" so that the files are found under whatever folder a page's relative link leads
// to.
void PortalServer::addPlayerRoutes(httplib::Server& server)
{
    server.Get(
        "/portal/player/frame.action", [this](const Request& req, Response& res) { openFrame(req, res); });
    server.Post("/portal/player/start.action",
        [this](const Request& req, Response& res) { playerPost(req, res, true); });
    server.Post("/portal/player/heartbeat.action",
        [this](const Request& req, Response& res) { playerPost(req, res, false); });
    server.Post("/portal/player/event.action", [this](const Request& req, Response& res) {
        const std::optional<QString> account = liveUser(req);
        const bool ok = account && m_state.playerEvent(*account, param(req, "player"), param(req, "what"));
        sendText(
            res, ok ? 200 : 403, ok ? QStringLiteral("ok") : QStringLiteral("登录已失效或没有这个播放器。"));
    });
    // The question's link away: the learner left the player.
    server.Get("/portal/player/leave.action", [this](const Request& req, Response& res) {
        // The goodbye page comes in either case; without a live login the event is just not
        // recorded.
        const std::optional<QString> account = liveUser(req);
        if (account)
            m_state.playerEvent(*account, param(req, "player"), QStringLiteral("left"));
        sendHtml(req, res, PageRenderer::message(200, QStringLiteral("已退出学习。")));
    });
    server.Get(R"(.*/media/silence\.wav)",
        [](const Request&, Response& res) { res.set_content(silenceWav().toStdString(), "audio/wav"); });
    server.Get(R"(.*/images/play\.png)",
        [](const Request&, Response& res) { res.set_content(playPng().toStdString(), "image/png"); });
    server.Get(R"(.*/images/enter-gray\.gif)",
        [](const Request&, Response& res) { res.set_content(enterGif().toStdString(), "image/gif"); });
}

// Only the exact encoding name "gb18030" selects that encoding; others are sent as UTF-8. The
// charset in the header always goes with the bytes sent.
void PortalServer::sendUpdate(Response& res) const
{
    const UpdatePage& u = m_scenario.update;
    const QString text = QStringLiteral("[kovrel.exe]\r\n更新日期=%1\r\n").arg(u.date);
    if (u.encoding == QLatin1String("gb18030")) {
        QStringEncoder encoder("GB18030");
        // encode() returns a lazy object; storing it as a QByteArray is what does the conversion.
        const QByteArray bytes = encoder.encode(text);
        res.set_content(bytes.toStdString(), "text/plain; charset=gb18030");
        return;
    }
    res.set_content(text.toStdString(), "text/plain; charset=utf-8");
}

// The state is collected before m_faultMutex is taken, so this lock is not held during the call
// into m_state. Hits of a separate frame server carry the "frame-origin:" prefix.
void PortalServer::sendState(Response& res) const
{
    QJsonObject state = m_state.toJson();
    QJsonObject hits;
    {
        std::lock_guard lock(m_faultMutex);
        for (const auto& [path, n] : m_hits)
            hits.insert(QString::fromStdString(path), n);
    }
    state.insert(QStringLiteral("hits"), hits);
    state.insert(QStringLiteral("playerFrameOrigin"), frameOrigin());
    res.set_header("Cache-Control", "no-store");
    res.set_content(QJsonDocument(state).toJson(QJsonDocument::Indented).toStdString(), "application/json");
}

void PortalServer::sendHeaders(const Request& req, Response& res) const
{
    // Held until the answer is built, because `it` points into the map and another request could
    // replace that entry meanwhile.
    std::lock_guard lock(m_faultMutex);
    const auto it = m_lastHeaders.find(req.get_param_value("path"));
    if (it == m_lastHeaders.end()) {
        sendText(res, 404, QStringLiteral("no request on that path"));
        return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(
        QJsonDocument(it->second).toJson(QJsonDocument::Indented).toStdString(), "application/json");
}

// These routes exist on the portal's server only. For stall and play-link a missing "on" means on;
// only "0" switches off.
void PortalServer::addControlRoutes()
{
    m_server.Get("/__sim/state", [this](const Request&, Response& res) { sendState(res); });
    m_server.Get("/__sim/headers", [this](const Request& req, Response& res) { sendHeaders(req, res); });
    const auto answer = [](Response& res, bool ok) {
        sendText(res, ok ? 200 : 404, ok ? QStringLiteral("ok") : QStringLiteral("no such user or course"));
    };
    m_server.Post("/__sim/expire", [this, answer](const Request& req, Response& res) {
        answer(res, m_state.expireUser(param(req, "user")));
    });
    m_server.Post("/__sim/stall", [this, answer](const Request& req, Response& res) {
        answer(res,
            m_state.setStalled(
                param(req, "user"), param(req, "course"), param(req, "on") != QLatin1String("0")));
    });
    m_server.Post("/__sim/play-link", [this, answer](const Request& req, Response& res) {
        answer(res,
            m_state.setPlayLink(
                param(req, "user"), param(req, "course"), param(req, "on") != QLatin1String("0")));
    });
    // A missing or non-numeric percent is passed on as 0.
    m_server.Post("/__sim/progress", [this, answer](const Request& req, Response& res) {
        answer(
            res, m_state.setPercent(param(req, "user"), param(req, "course"), param(req, "percent").toInt()));
    });
    m_server.Post("/__sim/password", [this, answer](const Request& req, Response& res) {
        answer(res, m_state.setPassword(param(req, "user"), param(req, "password")));
    });
    m_server.Post("/__sim/refuse-logins", [this](const Request& req, Response& res) {
        m_state.refuseLogins(param(req, "times").toInt());
        sendText(res, 200, QStringLiteral("ok"));
    });
    m_server.Post("/__sim/error", [this](const Request& req, Response& res) {
        const QString path = param(req, "path");
        bool ok = false;
        const int status = param(req, "status").toInt(&ok);
        if (!path.startsWith(QLatin1Char('/')) || !ok || status < 400 || status > 599) {
            sendText(res, 400, QStringLiteral("path must start with / and status be 400..599"));
            return;
        }
        std::lock_guard lock(m_faultMutex);
        m_addedErrors.emplace_back(ErrorFault { path, status, param(req, "times").toInt() }, 0);
        sendText(res, 200, QStringLiteral("ok"));
    });
    m_server.Post("/__sim/dialog", [this](const Request& req, Response& res) {
        const QString path = param(req, "path");
        const QString kind = param(req, "kind");
        if (!path.startsWith(QLatin1Char('/')) || !PageRenderer::dialogKinds().contains(kind)) {
            sendText(res, 400,
                QStringLiteral("path must start with / and kind be one of ")
                    + PageRenderer::dialogKinds().join(QStringLiteral(", ")));
            return;
        }
        // The default is for a missing "text" only; an empty one is kept, giving a dialog without
        // words.
        const QString text = req.has_param("text") ? param(req, "text") : QStringLiteral("提示");
        std::lock_guard lock(m_faultMutex);
        m_addedDialogs.emplace_back(DialogFault { path, kind, text, param(req, "times").toInt() }, 0);
        sendText(res, 200, QStringLiteral("ok"));
    });
    m_server.Post("/__sim/down", [this](const Request& req, Response& res) {
        bool ok = false;
        const double seconds = param(req, "seconds").toDouble(&ok);
        // Written as a negated range so that NaN, for which every comparison is false, is refused
        // as well.
        if (!ok || !(seconds > 0 && seconds <= 86400)) {
            sendText(res, 400, QStringLiteral("seconds must be above 0 and at most 86400"));
            return;
        }
        {
            std::lock_guard lock(m_faultMutex);
            // Stored before stop(), so that takeOutage() finds it as soon as listen() returns. 30
            // seconds go in as 30000 ms and are converted to real time by the clock.
            m_outage = m_clock.realMs(seconds * 1000);
        }
        sendText(res, 200, QStringLiteral("ok"));
        // Closing the listening socket refuses new connections as a portal that is down does.
        m_server.stop();
    });
}
