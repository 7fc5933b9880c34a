/*
 * Builds the main window from an address row, a toolbar, a banner, browser tabs and a study panel
 * laid over them, and turns their signals into actions or into signals of its own. Handlers of the
 * rows, tabs and tray run under Guard: plain ones through run(), coroutines through detach().
 * Messages and questions meet in ask(), which logs them and takes the answer from a callback, the
 * default button or a box. The first show starts the home page load. A close during a study is
 * refused, asked about and, on Yes, repeated with m_closeConfirmed set.
 */
#include "ui/MainWindow.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "store/LearnerStore.h"
#include "ui/AddressRow.h"
#include "ui/HelpWindow.h"
#include "ui/StartPage.h"
#include "ui/StatusLine.h"
#include "ui/StudyPanel.h"
#include "ui/ToolbarRow.h"
#include "ui/TrayIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace {

// Takes the first of the listed families that is installed and keeps the base family when none is.
// The size is fixed in pixels either way, so it does not follow the base font's.
QFont windowFont(const QFont& base)
{
    QFont font = base;
    const QStringList families = QFontDatabase::families();
    for (const QString& family :
        { QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei") }) {
        if (families.contains(family)) {
            font.setFamilies({ family });
            break;
        }
    }
    font.setPixelSize(14);
    return font;
}

// The switch has no default, so a compiler can warn when MessageIcon gains a value; None leaves it
// and ends as NoIcon.
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Information and NoIcon share the default title.
QString boxTitle(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return MainWindow::tr("警告");
    case QMessageBox::Critical:
        return MainWindow::tr("错误");
    case QMessageBox::Question:
        return MainWindow::tr("确认");
    default:
        return MainWindow::tr("提示");
    }
}

// Slots run inside the guard: an error ends the handler and goes to the log.
template <typename Fn> auto guarded(const QObject* from, const char* context, Fn fn)
{
    // `context` is kept as a bare pointer until the signal fires, so it must outlive the
    // connection, as a string literal does. `fn` is copied in.
    return [from, context, fn]() { Guard::run(QString::fromLatin1(context), fn, from); };
}

} // namespace

MainWindow::MainWindow(const Settings& settings, const Clock& clock, LearnerStore& store, QString dataDir,
    QWebEngineProfile* profile, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_store(store)
    , m_dataDir(std::move(dataDir))
{
    setObjectName(QStringLiteral("Tfrm_main"));
    setWindowTitle(tr("Veltrano挂机助手Z2016-02 (%1)").arg(m_settings.captionSuffix));
    setWindowIcon(TrayIcon::programIcon());
    setFont(windowFont(font()));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(central);
    // Creates m_address, m_toolbar and m_tabs, which the page bridge, the event filters and the
    // connections below dereference.
    buildRows(central, profile);
    m_status = new StatusLine(this);
    setStatusBar(m_status);
    m_page = std::make_unique<PageBridge>(*m_tabs, m_clock);
    // Over the tabs' page; created last so it stays on top.
    m_panel = new StudyPanel(central);
    m_panel->setUserPlace(m_settings.panelPlace);
    // The tab widget lays its pages out under the titles; both moves count.
    m_pages = m_tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps no ownership of a filter, but it drops one that is destroyed.
    m_tabs->installEventFilter(this);
    if (m_pages)
        m_pages->installEventFilter(this);
    connect(m_panel, &StudyPanel::placed, this, &MainWindow::keepPanelPlace);
    m_tray = new TrayIcon(this);

    connectRows();
    connectTabs();
}

// Defined here, where PageBridge is a complete type, as deleting m_page requires.
MainWindow::~MainWindow() = default;

void MainWindow::buildRows(QWidget* central, QWebEngineProfile* profile)
{
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_address = new AddressRow(central);
    m_toolbar = new ToolbarRow(central);
    m_tabs = new TabHost(m_clock, central, profile);
    m_tabs->setObjectName(QStringLiteral("pgc1"));
    // An unset muteMedia means sound on until setUnattended() applies its own default.
    m_tabs->setAudioMuted(m_settings.muteMedia.value_or(false));
    m_tabs->setCertificateTrust(m_settings.trustedCertificates);
    m_banner = new QLabel(central);
    m_banner->setObjectName(QStringLiteral("bannerStrip"));
    // Plain text, so that a "<" in a message is shown and not read as markup.
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    m_banner->setContentsMargins(6, 3, 6, 3);
    m_banner->setStyleSheet(QStringLiteral("background: #fff3c4; color: #663c00;"));
    m_banner->hide();
    layout->addWidget(m_address);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_banner);
    // The stretch factor gives the tabs all the height the rows above leave over.
    layout->addWidget(m_tabs, 1);
}

// Actions that may wait for an answer are coroutines and go to Guard::detach(); the others finish
// within the signal and go through guarded() or Guard::run().
void MainWindow::connectRows()
{
    connect(m_address, &AddressRow::goRequested, this,
        [this] { Guard::detach(goToAddress(false), QStringLiteral("Btn_refClick"), this); });
    connect(m_address, &AddressRow::setHomeRequested, this,
        [this] { Guard::detach(goToAddress(true), QStringLiteral("Btn_sethomeClick"), this); });
    connect(m_address, &AddressRow::minimiseRequested, this,
        guarded(this, "btn_minClick", [this] { minimiseToTray(); }));
    connect(m_address, &AddressRow::analysisToggleRequested, this,
        guarded(this, "lbledit_urlKeyDown", [this] { m_toolbar->toggleAnalysisButton(); }));
    connect(m_toolbar, &ToolbarRow::userLabelClicked, this,
        [this] { emitCurrentUserWanted(QStringLiteral("lbl_usernameClick")); });
    connect(
        m_toolbar, &ToolbarRow::helpRequested, this, guarded(this, "Btn_useSMClick", [this] { openHelp(); }));
    connect(m_toolbar, &ToolbarRow::makerPageRequested, this,
        guarded(this, "Btn_myhomeClick", [this] { openMakerPage(); }));
    connect(
        m_tray, &TrayIcon::restoreRequested, this, guarded(this, "N1Click", [this] { restoreFromTray(); }));
    connect(m_tray, &TrayIcon::exitRequested, this, guarded(this, "N5Click", [this] { exitProgram(); }));
}

void MainWindow::connectTabs()
{
    // Both arguments are ignored: a load in any tab, failed ones included, asks for the current
    // user again.
    connect(m_tabs, &TabHost::loadFinished, this,
        [this](int, bool) { emitCurrentUserWanted(QStringLiteral("getcurruser")); });
    // Calls Guard::run() itself because the lambda guarded() returns takes no arguments and would
    // lose the address.
    connect(m_tabs, &TabHost::activeUrlChanged, this, [this](const QString& url) {
        Guard::run(
            QStringLiteral("pgc1Change"),
            [this, url] {
                // kovrel's own pages (the start page) have no address a user could use.
                m_address->setText(QUrl(url).scheme() == QLatin1String("qrc") ? QString() : url);
            },
            this);
    });
    connect(m_tabs, &TabHost::statusResetRequested, this, guarded(this, "pgc1Close", [this] {
        m_status->setFailed(false);
        m_status->setText(QString());
    }));
}

// Only watches: the event is passed on in every case. When the tabs are resized, their pages still
// have the old layout; the event of m_pages that follows puts the panel right. A move of the tabs
// alone sends m_pages no event, hence both are watched.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_tabs || watched == m_pages)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeStudyPanel();
    return QMainWindow::eventFilter(watched, event);
}

// The tabs' pages lie under their titles: that is where the panel may lie.
void MainWindow::placeStudyPanel()
{
    // The pages' corner is converted to the coordinates of the panel's parent: tabs at (0, 60)
    // with pages at (0, 30) inside them give (0, 90).
    if (m_pages)
        m_panel->setPageArea(QRect(m_pages->mapTo(m_panel->parentWidget(), QPoint()), m_pages->size()));
}

// The next start puts it there too.
void MainWindow::keepPanelPlace(const QPoint& place)
{
    // A failed save is only noted in the log; the panel stays where the user put it for this
    // session.
    const Result<void> saved = Settings::savePanelPlace(m_settings.filePath, place);
    if (!saved)
        AppLog::instance().note(
            this, QStringLiteral("the study panel's place is not kept: %1").arg(saved.reason().source()));
}

// The status bar gets the text's shown() form and the log its source() form; ask() splits them the
// same way.
void MainWindow::setStatus(const LogText& text)
{
    m_status->setText(text.shown());
    AppLog::instance().status(this, text.source());
}

void MainWindow::setLogName(const QString& name)
{
    AppLog::setLearner(this, name);
}

void MainWindow::setBanner(const QString& text)
{
    m_banner->setText(text);
    // A hidden widget takes no room in the layout, so an empty text also gives the strip's height
    // back to the tabs.
    m_banner->setVisible(!text.isEmpty());
}

void MainWindow::setStatusFailed(bool failed)
{
    m_status->setFailed(failed);
}

void MainWindow::setButtonsEnabled(bool enabled)
{
    // Direct children are enough, since Qt disables what lies inside a disabled widget. The tabs,
    // the panel and the tray are not touched.
    for (QWidget* row : { static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_toolbar) }) {
        for (QWidget* control : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            control->setEnabled(enabled);
    }
    // Without a maker's page its button has nothing to open, whatever else is enabled.
    if (enabled)
        m_toolbar->setMakerPageAvailable(m_toolbar->makerPageAvailable());
}

TabHost& MainWindow::tabs()
{
    return *m_tabs;
}

PageBridge& MainWindow::page()
{
    return *m_page;
}

StudyPanel& MainWindow::studyPanel()
{
    return *m_panel;
}

ToolbarRow& MainWindow::toolbar()
{
    return *m_toolbar;
}

void MainWindow::showCurrentUser(const QString& name)
{
    m_toolbar->setUserName(name);
    m_tray->setUserHint(name);
}

// Resumes the caller once the message is answered; with one button there is no result to pass on.
QCoro::Task<> MainWindow::showMessage(MessageIcon icon, LogText text)
{
    co_await ask(boxIcon(icon), text, QMessageBox::Ok, QMessageBox::Ok);
}

QCoro::Task<> MainWindow::showMessageWithStatus(MessageIcon icon, LogText text)
{
    // The status bar is read before the box opens, so the details keep that text even if the
    // status changes meanwhile. An empty status gives a box without details.
    co_await ask(boxIcon(icon), text, QMessageBox::Ok, QMessageBox::Ok, {}, m_status->text());
}

// No is the default, so a box dismissed without a choice, or an unattended run, counts as No.
QCoro::Task<bool> MainWindow::askYesNo(MessageIcon icon, LogText question)
{
    const QMessageBox::StandardButton answer
        = co_await ask(boxIcon(icon), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    co_return answer == QMessageBox::Yes;
}

// `action` becomes the caption of the Yes button. Cancel is the default, so true needs a
// deliberate choice.
QCoro::Task<bool> MainWindow::offer(MessageIcon icon, LogText text, LogText action)
{
    const QMessageBox::StandardButton answer = co_await ask(
        boxIcon(icon), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel, action);
    co_return answer == QMessageBox::Yes;
}

QWidget* MainWindow::boxOwner()
{
    // A box raised for a dialog of this window (学员管理, 设置) belongs to that
    // dialog: over the window, it would open behind the dialog's modality and
    // without the keyboard.
    QWidget* front = QApplication::activeModalWidget();
    // Climbs from the front dialog through its parents. A dialog that does not descend from this
    // window is not used, and the window itself owns the box.
    for (QWidget* w = front; w; w = w->parentWidget()) {
        if (w == this)
            return front;
    }
    return this;
}

// Parameters are taken by value because the coroutine outlives the call, and references to the
// caller's temporaries would dangle after the first wait. The text is logged before anything else,
// so messages that never reach the screen are in the log too.
QCoro::Task<QMessageBox::StandardButton> MainWindow::ask(QMessageBox::Icon icon, LogText text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, LogText yesText,
    QString detail)
{
    const QString source = text.source();
    AppLog::instance().message(this, source);
    // The callback sees the source text, so its matching does not depend on shown(). When it
    // returns no value, the default button counts, and no box opens in either case.
    if (m_answerer)
        co_return m_answerer(source).value_or(defaultButton);
    // With nobody there to click, a box would hold up the awaiting coroutine for good.
    if (m_unattended)
        co_return defaultButton;

    // The box is a child of its owner and dies with it, possibly during the wait below; the
    // QPointer then turns null.
    QPointer<QMessageBox> box = new QMessageBox(icon, boxTitle(icon), text.shown(), buttons, boxOwner());
    // The page-dialog sweep recognises the program's own boxes by this name and leaves them alone.
    box->setObjectName(QStringLiteral("kovrelMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    // A caller that passes yesText must also include Yes in `buttons`, or button() returns null
    // here.
    if (!yesText.isEmpty())
        box->button(QMessageBox::Yes)->setText(yesText.shown());
    if (!detail.isEmpty())
        box->setDetailedText(detail);
    // The clicked button is read after the box has closed, so closing must not delete it;
    // deleteLater() below does that.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() returns at once, unlike exec(), so the event loop and the pages in the tabs go on
    // while this coroutine waits.
    box->open();
    // Enter and Esc must reach the box, not the window or dialog behind it.
    box->raise();
    box->activateWindow();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!box)
        co_return defaultButton;
    // Without a clicked button standardButton() gives NoButton, which is turned into the default
    // below.
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    box->deleteLater();
    co_return answer == QMessageBox::NoButton ? defaultButton : answer;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Coming back from the tray shows the window again, and that must not load the home page over
    // the user's current one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_toolbar->setMakerPageAvailable(!m_settings.makerPage.trimmed().isEmpty());
    Guard::detach(loadHomePageSoon(this), QStringLiteral("FormShow"), this);
}

// The window may be gone when the wait ends: it is asked for again afterwards.
QCoro::Task<> MainWindow::loadHomePageSoon(QPointer<MainWindow> window)
{
    // No check is needed before the wait: a QCoro task starts running inside the call, while the
    // window still exists.
    co_await window->m_clock.delay(200);
    if (window)
        window->loadHomePage();
}

// The two steps are guarded separately, so an error in the first does not keep homePageLoaded()
// from being emitted. That signal means the load was asked for, not that the page has arrived.
void MainWindow::loadHomePage()
{
    Guard::run(
        QStringLiteral("softShowMD"),
        [this] {
            const QString url = m_store.readHomePage().value;
            m_address->setText(url);
            // Before its first commit the tab has no address, only the one asked for.
            QWebEngineView* tab0 = m_tabs->view(0);
            // Compares what tab 0 shows, or was asked to show, with the home page, so that a page
            // already there or on its way is not loaded twice.
            const QUrl shown
                = !tab0 || !tab0->url().isEmpty() ? QUrl(m_tabs->url(0)) : tab0->page()->requestedUrl();
            if (shown != QUrl::fromUserInput(url)) {
                // Watching starts before the navigation, so that even a load that fails at once is
                // seen.
                watchHomeLoad(url);
                m_tabs->navigate(0, QUrl::fromUserInput(url));
            }
        },
        this);
    Guard::run(
        QStringLiteral("UpdateNotice"), [this] { emit homePageLoaded(); }, this);
}

// Falls back to the built-in start page when the home page fails to load and no learner exists
// yet.
void MainWindow::watchHomeLoad(const QString& homePage)
{
    QWebEngineView* view = m_tabs->view(0);
    if (!view)
        return;
    // Only the first load of tab 0 after start-up counts: later failures are the
    // portal's business. A load stopped for another navigation is not a failure.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(view->page(), &QWebEnginePage::loadingChanged, this,
        [this, once, homePage](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                return;
            // The first load to end, however it ends, finishes the watch. The connection sits in a
            // shared pointer because the lambda has to capture it before connect() has returned
            // it.
            disconnect(*once);
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
                return;
            Guard::run(
                QStringLiteral("start page"),
                [this, homePage] {
                    const Stored<QStringList> names = m_store.names();
                    // ok() keeps a store that could not be read from passing for an empty one,
                    // which would show the start page to a user who has learners.
                    if (names.ok() && names.value.isEmpty()) {
                        AppLog::instance().note(this,
                            QStringLiteral(
                                "home page %1 did not load and there is no learner: showing the start page")
                                .arg(homePage));
                        showStartPage();
                    }
                },
                this);
        });
}

void MainWindow::showStartPage()
{
    const QString html = StartPage::html(m_store.readHomePage().value, m_settings.filePath,
        m_settings.portalHost, QUrl::fromLocalFile(DataFolder::helpPath(m_dataDir)));
    // The address given with the HTML becomes the tab's URL and the base for relative links in it.
    if (QWebEngineView* view = m_tabs->view(0))
        view->setHtml(html, StartPage::address());
}

// Caps each side on its own: 1920x1040 gives 1024x700, while 1366x680 gives 1024x680.
QSize MainWindow::usableSize(const QSize& available)
{
    return QSize(1024, 700).boundedTo(available);
}

void MainWindow::showMaximisedAtUsableSize()
{
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
    QRect normal(QPoint(), usableSize(available.size()));
    // On a 1920x1040 area starting at (0, 0) the 1024x700 window lands at (448, 170).
    normal.moveCenter(available.center());
    // The normal geometry is what un-maximising returns to, and all a window gets without a window manager.
    setGeometry(normal);
    showMaximized();
}

// Opens the typed address in the current tab; with setHome it is saved first. The store gets the
// trimmed text as typed, and only the navigation uses the form completed by fromUserInput().
QCoro::Task<> MainWindow::goToAddress(bool setHome)
{
    const QString url = trimControl(m_address->text());
    if (url.isEmpty()) {
        co_await showMessage(MessageIcon::Information, QT_TRANSLATE_NOOP("Log", "请输入网址！"));
        co_return;
    }
    // A failed save is left to the store's log: no message, no navigation.
    if (setHome && m_store.saveHomePage(url) != StoreStatus::Ok)
        co_return;
    m_tabs->navigate(m_tabs->currentIndex(), QUrl::fromUserInput(url));
}

// `context` names the event that led here, so that an error in the log can be told apart by its
// source.
void MainWindow::emitCurrentUserWanted(const QString& context)
{
    Guard::run(
        context, [this] { emit currentUserWanted(); }, this);
}

void MainWindow::minimiseToTray()
{
    // Without a tray a hidden window could not be brought back.
    if (!m_trayAvailable()) {
        showMinimized();
        return;
    }
    m_tray->show();
    // Hidden rather than only minimised: no taskbar button while the icon is up.
    hide();
}

// Has the signature of DesktopNotifier::Fallback and keeps its rule: false when nothing could be
// shown. This window shows the icon in minimiseToTray() and hides it on restore and exit.
bool MainWindow::showTrayMessage(const QString& title, const QString& body)
{
    if (!m_tray->isVisible())
        return false;
    m_tray->showMessage(title, body, QSystemTrayIcon::Information);
    return true;
}

void MainWindow::restoreFromTray()
{
    // Clears only the minimised flag, so a window that was maximised comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_tray->hide();
}

void MainWindow::setUnattended(bool unattended)
{
    m_unattended = unattended;
    // An explicit setting wins in both directions: muteMedia = false keeps the sound on even
    // unattended. When it is unset, the sound is off exactly while unattended.
    m_tabs->setAudioMuted(m_settings.muteMedia.value_or(unattended));
}

// m_isStudying is a callback that may be empty; without one the window closes unasked. A confirmed
// close or an unattended run is let through before it is called.
bool MainWindow::mustAskBeforeClosing() const
{
    return !m_closeConfirmed && !m_unattended && m_isStudying && m_isStudying();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mustAskBeforeClosing()) {
        // The base class may still refuse the event, so closed() is emitted only after an accepted
        // one.
        QMainWindow::closeEvent(event);
        if (event->isAccepted())
            emit closed();
        return;
    }
    // The answer comes long after this handler has returned, so the close is refused now and
    // started anew by confirmClose().
    event->ignore();
    Guard::detach(confirmClose(this, false), QStringLiteral("FormCloseQuery"), this);
}

// Closing and 退出 while a mode runs would drop a study half-way without a word.
QCoro::Task<> MainWindow::confirmClose(QPointer<MainWindow> window, bool quitAfter)
{
    // A second close while the question is open must not raise a second box.
    if (window->m_askingToClose)
        co_return;
    window->m_askingToClose = true;
    const LogText question = window->m_closeQuestion.isEmpty()
        ? LogText(QT_TRANSLATE_NOOP("Log", "软件正在自动学习。退出将停止学习，确定要退出吗？"))
        : LogText(window->m_closeQuestion);
    const QMessageBox::StandardButton answer = co_await window->ask(
        QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The window may have been destroyed while the question was open; its members must not be
    // touched then.
    if (!window)
        co_return;
    // Cleared before the answer is looked at, so that after a No the next close asks again.
    window->m_askingToClose = false;
    if (answer != QMessageBox::Yes)
        co_return;
    AppLog::instance().note(
        window, QStringLiteral("the user closed the window during a study: the study stops"));
    emit window->studyStopRequested();
    // Lets the repeated close pass even if m_isStudying() still reports a study that is winding
    // down.
    window->m_closeConfirmed = true;
    // Not from inside the close being refused: a close nested in closeEvent is dropped.
    QTimer::singleShot(0, window, [w = window.data(), quitAfter] {
        // The window is the timer's context object: if it is destroyed first, the call is dropped
        // and `w` is not used.
        if (quitAfter)
            w->exitProgram();
        else
            w->close();
    });
}

// During a study this runs twice: the first call only asks, and after a Yes the timer in
// confirmClose() calls it again with m_closeConfirmed set.
void MainWindow::exitProgram()
{
    if (mustAskBeforeClosing()) {
        Guard::detach(confirmClose(this, true), QStringLiteral("N5Click"), this);
        return;
    }
    // Set before close(), so that closeEvent() does not ask about a study that began after the
    // check above.
    m_closeConfirmed = true;
    m_tray->hide();
    close();
    // A window already hidden in the tray would not count as the last one closing.
    if (m_endsProgram)
        QCoreApplication::quit();
}

void MainWindow::openHelp()
{
    const QUrl help = QUrl::fromLocalFile(DataFolder::helpPath(m_dataDir));
    // A callback in m_openUrl, when set, takes the place of the desktop's handler; false from
    // either leads to the program's own window.
    const bool opened = m_openUrl ? m_openUrl(help) : QDesktopServices::openUrl(help);
    if (opened)
        return;
    // No desktop browser registered: the help still has to open somewhere.
    AppLog::instance().note(
        this, QStringLiteral("no desktop browser opened the help page: showing it in the program"));
    // Made on first need and used again afterwards; as a child of this window it is deleted with
    // it.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->showPage(help);
}

void MainWindow::openMakerPage()
{
    const QString page = m_settings.makerPage.trimmed();
    // A setting of spaces only counts as no page, as it does for the toolbar button in
    // showEvent().
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(page));
}
