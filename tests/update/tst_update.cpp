/*
 * Tests the update code from parsing a date to the notice shown to the user, against an HTTP stub
 * on the local machine. A test puts its answer into the shared Published object; the stub's
 * handler hands it out on the server thread and notes the request. All tests share one data
 * directory, where the downloaded page is update.ini and the log is kovrel.log, so each test that
 * looks at the page first puts a known one there. The dates in the rows lie around 2016-7-18, the
 * last date that does not count as newer.
 */
#include "core/AppLog.h"
#include "update/ParseDate.h"
#include "update/UpdateCheck.h"
#include "update/UpdateNotice.h"

#include "support/AwaitTask.h"
#include "support/GuiTestMain.h"
#include "support/HttpStub.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

// Gives the text as bytes in the named encoding. No byte order mark is written, so a row that
// needs one has to put it in front itself.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// The smallest page that the check can use: one section with the date key, with CRLF line ends.
QByteArray iniUtf8(const QString& date)
{
    return QStringLiteral("[kovrel.exe]\r\n更新日期=%1\r\n").arg(date).toUtf8();
}

QString readAll(const QString& path)
{
    return QString::fromUtf8(TestFiles::bytesOf(path));
}

// The update server's answer for one row; the server thread reads it.
struct Published {
    // Guards reply and headers, which the test thread and the server thread both use. The request
    // count is atomic and can be read without it.
    std::mutex lock;
    HttpStub::Reply reply;
    std::string headers;
    std::atomic<int> requests = 0;

    // The returned function keeps a pointer to this object, so the object must outlive the stub
    // that calls it.
    HttpStub::Handler handler()
    {
        return [this](const std::string& path, const std::string& headers) {
            std::lock_guard guard(lock);
            ++requests;
            this->headers = headers;
            // Any other path gets a 404, but it has been counted and its headers kept all the
            // same.
            return path == "/update.html" ? reply : HttpStub::Reply { 404, "missing" };
        };
    }
    void set(int status, const QByteArray& body)
    {
        std::lock_guard guard(lock);
        reply = { status, body.toStdString(), "text/plain" };
    }
};

// Answers every request with a whole update page, one byte every 250 ms: never
// idle, and done only after about half a minute.
class TricklingServer : public QObject {
public:
    // Listens on a free local port and runs entirely on the event loop of the thread that created
    // it: bytes go out only while that loop is running.
    TricklingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket becomes a child of this object; the QPointer in the list turns null
                // if it is deleted earlier.
                socket->setParent(this);
                m_clients.append({ socket, 0 });
            }
        });
        connect(&m_tick, &QTimer::timeout, this, [this] { sendOneByte(); });
        // One timer serves all connections; each tick sends every unfinished client its next byte.
        m_tick.start(250);
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/update.html").arg(m_server.serverPort());
    }

private:
    // Rebuilds the same answer on every tick and uses the client's counter as the position in it.
    // The head is 65 bytes and the page 46, so the 111 bytes take 111 x 250 ms, nearly 28 seconds.
    void sendOneByte()
    {
        const QByteArray page = iniUtf8(QStringLiteral("2017-1-1 00:00:00"));
        const QByteArray whole = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(page.size()) + "\r\n\r\n" + page;
        for (Client& c : m_clients) {
            // Skips clients whose socket is gone and those that already have the whole answer.
            if (!c.socket || c.sent >= whole.size())
                continue;
            // The counter moves past the byte just sent, so it equals the size right after the
            // last one, and the connection is closed then.
            c.socket->write(whole.mid(c.sent++, 1));
            if (c.sent == whole.size())
                c.socket->disconnectFromHost();
        }
    }

    struct Client {
        QPointer<QTcpSocket> socket;
        qsizetype sent = 0;
    };
    QTcpServer m_server;
    QTimer m_tick;
    QList<Client> m_clients;
};

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseDate_data();
    void parseDate();
    void check_data();
    void check();
    void requestAndLocalCopy();
    void downloadIsBounded_data();
    void downloadIsBounded();
    void notice_data();
    void notice();
    void emptyHostMakesNoRequest();

private:
    QTemporaryDir m_dir;
    // Ends in a slash, because file names are appended to it directly.
    QString dataDir() const { return m_dir.path() + '/'; }
    // Declared before m_server and therefore destroyed after it, as the stub's handler points into
    // this object.
    Published m_published;
    std::unique_ptr<HttpStub> m_server;
};

void TestUpdate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    AppLog::instance().openFile(dataDir());
    m_server = std::make_unique<HttpStub>(m_published.handler());
}

void TestUpdate::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // A date without a time is expected as midnight of that day.
    const QDateTime build(QDate(2016, 7, 18), QTime(0, 0));
    QTest::newRow("no leading zeros") << "2016-7-18" << build;
    QTest::newRow("leading zeros") << "2016-07-18" << build;
    QTest::newRow("with a time") << "2016-7-18 09:05:30" << QDateTime(QDate(2016, 7, 18), QTime(9, 5, 30));
    // An invalid QDateTime in this column means that parsing has to fail.
    QTest::newRow("slashes") << "2016/7/18" << QDateTime();
    // The right shape but a day that does not exist: the calendar has to be checked as well as the
    // digits.
    QTest::newRow("no such day") << "2016-2-30" << QDateTime();
    QTest::newRow("words") << "soon" << QDateTime();
}

void TestUpdate::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // The leading colons are needed because the test method of the same name hides the free
    // function. A good text is compared by value; a bad one must give an empty optional.
    if (expected.isValid())
        QCOMPARE(::parseDate(text).value_or(QDateTime()), expected);
    else
        QVERIFY(!::parseDate(text));
}

// The body is given as raw bytes because its encoding is part of what is tested. A non-empty last
// column must turn up in the log.
void TestUpdate::check_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("logged");

    // The edge of the comparison: an equal date is not newer, and one day later is.
    QTest::newRow("equal date") << 200 << iniUtf8("2016-7-18") << false << "";
    QTest::newRow("one day later") << 200 << iniUtf8("2016-7-19") << true << "";
    QTest::newRow("leading zeros, equal") << 200 << iniUtf8("2016-07-18") << false << "";
    QTest::newRow("leading zeros, later") << 200 << iniUtf8("2016-08-01") << true << "";
    // Section name in capitals, blanks around the key and quotes around the value: the date has to
    // be found in spite of all three.
    QTest::newRow("section and key in other case")
        << 200 << QByteArray("[KOVREL.EXE]\r\n 更新日期 = \"2017-1-1\"\r\n") << true << "";
    QTest::newRow("error status") << 500 << iniUtf8("2017-1-1") << false << "";
    QTest::newRow("missing section") << 200 << QByteArray("<html><body>维护中</body></html>") << false << "";
    // The key counts only inside the program's own section. Here that section exists but does not
    // have it.
    QTest::newRow("key in another section")
        << 200 << QStringLiteral("[other.exe]\n更新日期=2017-1-1\n[kovrel.exe]\nx=1\n").toUtf8() << false
        << "";
    // The key itself is written in GB18030, so it can be found only if the page is decoded as such
    // and not as UTF-8.
    QTest::newRow("GB18030 file")
        << 200
        << encoded(QStringLiteral("; 更新说明\r\n[kovrel.exe]\r\n版本=二〇一六\r\n更新日期=2016-9-1\r\n"),
               "GB18030")
        << true << "";
    // The two bytes in front are the little-endian UTF-16 byte order mark, which encoded() does
    // not write.
    QTest::newRow("UTF-16 file") << 200
                                 << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("[kovrel.exe]\r\n更新日期=2016-7-20\r\n"), "UTF-16LE")
                                 << true << "";
    // There is no month 13: the page counts as not newer, and the text that could not be read is
    // logged.
    QTest::newRow("a date that is not a date") << 200 << iniUtf8("2016-13-45") << false << "2016-13-45";
}

void TestUpdate::check()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, newer);
    QFETCH(QString, logged);

    // The last good page stays until a whole new one has come.
    const QByteArray before = iniUtf8("2016-1-1");
    {
        // The block closes the file, and so writes it out, before the download replaces it.
        QFile last(dataDir() + "update.ini");
        QVERIFY(last.open(QIODevice::WriteOnly | QIODevice::Truncate));
        last.write(before);
    }
    m_published.set(status, body);
    const QString address = UpdateCheck::pageUrl(m_server->host(), "/update.html");
    QCOMPARE(AwaitTask::await(checkForUpdate(address, dataDir())), newer);
    // A 200 answer is stored byte for byte, even if no date can be found in it; with any other
    // status the earlier page stays.
    QCOMPARE(TestFiles::bytesOf(dataDir() + "update.ini"), status == 200 ? body : before);
    // The mask covers the group and other bits, so the stored page must give no rights to anyone
    // but its owner.
    QCOMPARE(QFile::permissions(dataDir() + "update.ini") & 0x0077, QFileDevice::Permissions());
    if (!logged.isEmpty())
        QVERIFY(readAll(dataDir() + "kovrel.log").contains(logged));
}

void TestUpdate::requestAndLocalCopy()
{
    {
        QFile stale(dataDir() + "update.ini");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Much longer than the page to come: if the file were only written over from its start, a
        // tail of this would remain and the comparison below would fail.
        stale.write(QByteArray(4096, 'x'));
    }
    m_published.set(200, iniUtf8("2016-7-19"));
    QVERIFY(AwaitTask::await(checkForUpdate(m_server->base() + "/update.html", dataDir())));
    QCOMPARE(readAll(dataDir() + "update.ini").toUtf8(), iniUtf8("2016-7-19"));

    // The headers were written on the server thread, so they are read under the same lock.
    std::lock_guard guard(m_published.lock);
    // Each expected line is searched together with a line feed, so a header that merely begins
    // with the expected text does not match.
    const QString headers = QString::fromStdString(m_published.headers);
    for (const char* line :
        { "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*",
            "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR "
            "1.1.4322)" })
        QVERIFY2(headers.contains(QString::fromLatin1(line) + '\n'), line);
}

// The page is the maker's, the network anyone's: neither its size nor its pace
// may hold the program.
void TestUpdate::downloadIsBounded_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: the trickling server
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("logged");
    const QByteArray page = iniUtf8("2017-1-1");
    // The padding fills the page up to the limit: its text is 37 bytes, so 65499 more make exactly
    // 65536. This size is still accepted; the next row has one byte more and is refused.
    QTest::newRow("page of exactly 64 KiB")
        << page + QByteArray(UpdateCheck::MaxPageBytes - page.size(), ';') << 30000 << true << "";
    QTest::newRow("page one byte over 64 KiB")
        << page + QByteArray(UpdateCheck::MaxPageBytes - page.size() + 1, ';') << 30000 << false
        << "larger than 65536 bytes";
    QTest::newRow("page of 8 MiB") << page + QByteArray(8 * 1024 * 1024, ';') << 30000 << false
                                   << "larger than 65536 bytes";
    // The trickling server needs nearly 28 seconds for its answer, so a limit of 2 seconds ends it
    // after only a few bytes. Bytes keep coming, so a limit on idle time alone would not stop it.
    QTest::newRow("a byte now and then, longer than the limit")
        << QByteArray() << 2000 << false << "no whole answer within 2000 ms";
}

void TestUpdate::downloadIsBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(int, limitMs);
    QFETCH(bool, taken);
    QFETCH(QString, logged);
    // Lives until the end of the function, so the server is still there while the download is
    // awaited.
    std::unique_ptr<TricklingServer> trickle;
    QString address = m_server->base() + "/update.html";
    if (body.isEmpty()) {
        trickle = std::make_unique<TricklingServer>();
        address = trickle->url();
    } else {
        m_published.set(200, body);
    }
    const QString local = dataDir() + "update.ini";
    // An older page to recognise later: a refused download must leave exactly these bytes.
    const QByteArray before = iniUtf8("2016-1-1");
    {
        QFile last(local);
        QVERIFY(last.open(QIODevice::WriteOnly | QIODevice::Truncate));
        last.write(before);
    }
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(AwaitTask::await(downloadToFile(address, local, limitMs)), taken);
    // A generous bound: the point is that the call ends, not how fast.
    QVERIFY(clock.elapsed() < 60000);
    // Holds for every row: no more than the limit may ever end up on disk.
    QVERIFY(QFile(local).size() <= UpdateCheck::MaxPageBytes);
    if (!taken)
        QCOMPARE(TestFiles::bytesOf(local), before);
    if (!logged.isEmpty())
        QVERIFY2(readAll(dataDir() + "kovrel.log").contains(logged), qPrintable(logged));
}

void TestUpdate::notice_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("told");
    QTest::newRow("newer version") << "2016-7-19" << true;
    QTest::newRow("same version") << "2016-7-18" << false;
}

// Runs the whole path from the request to the text for the user. An empty optional means there is
// nothing to tell.
void TestUpdate::notice()
{
    QFETCH(QString, date);
    QFETCH(bool, told);
    m_published.set(200, iniUtf8(date));
    const std::optional<LogText> notice
        = AwaitTask::await(updateNotice(m_server->host(), "/update.html", dataDir()));
    // The message names the host that was asked, so the expected text is built from the stub's own
    // address.
    const QString expected
        = QStringLiteral("检测到本挂机软件有更新，请到%1中下载最新软件。").arg(m_server->host());
    QCOMPARE(notice.has_value(), told);
    if (notice)
        QCOMPARE(notice->source(), expected);
}

void TestUpdate::emptyHostMakesNoRequest()
{
    // Compared as a difference, since the earlier tests have already made requests to the same
    // stub.
    const int before = m_published.requests;
    QVERIFY(!AwaitTask::await(updateNotice(QString(), "/update.html", dataDir())));
    QCOMPARE(m_published.requests.load(), before);
}

KOVREL_GUI_TEST_MAIN(TestUpdate)
#include "tst_update.moc"
