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
#include "ui/StatusLine.h"
#include "ui/StudyPanel.h"
#include "ui/ToolbarRow.h"
#include "ui/TrayIcon.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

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

QString boxTitle(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStringLiteral("警告");
    case QMessageBox::Critical:
        return QStringLiteral("错误");
    case QMessageBox::Question:
        return QStringLiteral("确认");
    default:
        return QStringLiteral("提示");
    }
}

// Slots run inside the guard: an error ends the handler and goes to the log.
template <typename Fn> auto guarded(const char* context, Fn fn)
{
    return [context, fn]() { Guard::run(QString::fromLatin1(context), fn); };
}

} // namespace

MainWindow::MainWindow(
    const Settings& settings, const Clock& clock, LearnerStore& store, QString dataDir, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_store(store)
    , m_dataDir(std::move(dataDir))
{
    setObjectName(QStringLiteral("Tfrm_main"));
    setWindowTitle(QStringLiteral("Veltrano挂机助手Z2016-02 (%1)").arg(m_settings.captionSuffix));
    setWindowIcon(TrayIcon::programIcon());
    setFont(windowFont(font()));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(central);
    buildRows(central);
    m_status = new StatusLine(this);
    setStatusBar(m_status);
    m_page = std::make_unique<PageBridge>(*m_tabs, m_clock);
    // Over the tabs, at its place of the client area; created last so it stays on top.
    m_panel = new StudyPanel(central);
    m_tray = new TrayIcon(this);

    connectRows();
    connectTabs();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildRows(QWidget* central)
{
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_address = new AddressRow(central);
    m_toolbar = new ToolbarRow(central);
    m_tabs = new TabHost(m_clock, central);
    m_tabs->setObjectName(QStringLiteral("pgc1"));
    layout->addWidget(m_address);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tabs, 1);
}

void MainWindow::connectRows()
{
    connect(m_address, &AddressRow::goRequested, this,
        [this] { Guard::detach(goToAddress(false), QStringLiteral("Btn_refClick")); });
    connect(m_address, &AddressRow::setHomeRequested, this,
        [this] { Guard::detach(goToAddress(true), QStringLiteral("Btn_sethomeClick")); });
    connect(m_address, &AddressRow::minimiseRequested, this,
        guarded("btn_minClick", [this] { minimiseToTray(); }));
    connect(m_address, &AddressRow::analysisToggleRequested, this,
        guarded("lbledit_urlKeyDown", [this] { m_toolbar->toggleAnalysisButton(); }));
    connect(m_toolbar, &ToolbarRow::userLabelClicked, this,
        [this] { emitCurrentUserWanted(QStringLiteral("lbl_usernameClick")); });
    connect(m_toolbar, &ToolbarRow::helpRequested, this, guarded("Btn_useSMClick", [this] { openHelp(); }));
    connect(m_toolbar, &ToolbarRow::makerPageRequested, this,
        guarded("Btn_myhomeClick", [this] { openMakerPage(); }));
    connect(m_tray, &TrayIcon::restoreRequested, this, guarded("N1Click", [this] { restoreFromTray(); }));
    connect(m_tray, &TrayIcon::exitRequested, this, guarded("N5Click", [this] { exitProgram(); }));
}

void MainWindow::connectTabs()
{
    connect(m_tabs, &TabHost::loadFinished, this,
        [this](int, bool) { emitCurrentUserWanted(QStringLiteral("getcurruser")); });
    connect(m_tabs, &TabHost::activeUrlChanged, this, [this](const QString& url) {
        Guard::run(QStringLiteral("pgc1Change"), [this, url] { m_address->setText(url); });
    });
    connect(m_tabs, &TabHost::statusResetRequested, this, guarded("pgc1Close", [this] {
        m_status->setFailed(false);
        m_status->setText(QString());
    }));
}

void MainWindow::setStatus(const QString& text)
{
    m_status->setText(text);
    AppLog::instance().status(text);
}

void MainWindow::setStatusFailed(bool failed)
{
    m_status->setFailed(failed);
}

void MainWindow::setButtonsEnabled(bool enabled)
{
    for (QWidget* row : { static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_toolbar) }) {
        for (QWidget* control : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            control->setEnabled(enabled);
    }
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

QCoro::Task<> MainWindow::showMessage(MessageIcon icon, QString text)
{
    co_await ask(boxIcon(icon), text, QMessageBox::Ok, QMessageBox::Ok);
}

QCoro::Task<bool> MainWindow::askYesNo(MessageIcon icon, QString question)
{
    const QMessageBox::StandardButton answer
        = co_await ask(boxIcon(icon), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    co_return answer == QMessageBox::Yes;
}

QCoro::Task<QMessageBox::StandardButton> MainWindow::ask(QMessageBox::Icon icon, QString text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    AppLog::instance().message(text);
    if (m_answerer)
        co_return m_answerer(text).value_or(defaultButton);
    if (m_unattended)
        co_return defaultButton;

    QPointer<QMessageBox> box = new QMessageBox(icon, boxTitle(icon), text, buttons, this);
    // The page-dialog sweep recognises the program's own boxes by this name and leaves them alone.
    box->setObjectName(QStringLiteral("kovrelMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!box)
        co_return defaultButton;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    box->deleteLater();
    co_return answer == QMessageBox::NoButton ? defaultButton : answer;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    Guard::detach(loadHomePageSoon(this), QStringLiteral("FormShow"));
}

// The window may be gone when the wait ends: it is asked for again afterwards.
QCoro::Task<> MainWindow::loadHomePageSoon(QPointer<MainWindow> window)
{
    co_await window->m_clock.delay(200);
    if (window)
        window->loadHomePage();
}

void MainWindow::loadHomePage()
{
    Guard::run(QStringLiteral("softShowMD"), [this] {
        const QString url = m_store.readHomePage().value;
        m_address->setText(url);
        if (m_tabs->url(0) != url)
            m_tabs->navigate(0, QUrl::fromUserInput(url));
    });
    Guard::run(QStringLiteral("UpdateNotice"), [this] { emit homePageLoaded(); });
}

QCoro::Task<> MainWindow::goToAddress(bool setHome)
{
    const QString url = trimControl(m_address->text());
    if (url.isEmpty()) {
        co_await showMessage(MessageIcon::Information, QStringLiteral("请输入网址！"));
        co_return;
    }
    // A failed save is left to the store's log: no message, no navigation.
    if (setHome && m_store.saveHomePage(url) != StoreStatus::Ok)
        co_return;
    m_tabs->navigate(m_tabs->currentIndex(), QUrl::fromUserInput(url));
}

void MainWindow::emitCurrentUserWanted(const QString& context)
{
    Guard::run(context, [this] { emit currentUserWanted(); });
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

void MainWindow::restoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_tray->hide();
}

void MainWindow::exitProgram()
{
    m_tray->hide();
    close();
    // A window already hidden in the tray would not count as the last one closing.
    QCoreApplication::quit();
}

void MainWindow::openHelp()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(DataFolder::helpPath(m_dataDir)));
}

void MainWindow::openMakerPage()
{
    const QString page = m_settings.makerPage.trimmed();
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(page));
}
