/*
 * Lets the user edit the settings file and move the key that protects the learners' passwords into
 * the desktop keyring. openDialog() reads the file into m_shown and copies that into the widgets;
 * save() checks the widgets, writes the file, reads it back into m_shown and emits settingsSaved.
 * m_shown is thus the last known state of the file, against which save() compares. The key part is
 * separate: moveKeyToKeyring() acts on the learner store at once, without the save button, and
 * showKeyKind() then shows the result. Both actions are coroutines because they wait for message
 * boxes or the keyring.
 */
#include "ui/SettingsDialog.h"

#include "core/Guard.h"
#include "core/Shell.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerStore.h"
#include "store/StoreKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Only marked for translation here, since no translator is loaded when constants are set up; tr()
// translates it where the tooltip is set, in the constructor and in showKeyKind().
const char* const kToKeyringTip
    = QT_TRANSLATE_NOOP("SettingsDialog", "用存放在桌面密钥环中的随机密钥重新加密所有学员密码");
// Both minute fields share these bounds, one minute to one day (24 * 60 = 1440), in their hints,
// their check and their error texts.
constexpr int kGiveUpMin = 1;
constexpr int kGiveUpMax = 24 * 60;

bool makerPageUsable(const QString& text)
{
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty() && !text.contains(QLatin1Char(' '));
}

// Gives nullopt for text that is not a whole number as well as for one out of range: "90" gives
// 90, while "", "1.5", "0" and "1441" give nothing. Callers trim the text first and word the error
// themselves.
std::optional<int> wholeMinutes(const QString& text)
{
    bool ok = false;
    const int minutes = text.toInt(&ok);
    if (!ok || minutes < kGiveUpMin || minutes > kGiveUpMax)
        return std::nullopt;
    return minutes;
}

// Asks for room for all it holds, as the groups would without it: it
// scrolls only where the screen cannot give that much.
class WholeContentScroll : public QScrollArea {
public:
    // With a resizable widget the groups follow the width of the dialog; otherwise they would keep
    // their own size inside a larger area.
    explicit WholeContentScroll(QWidget* parent)
        : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }

    // QScrollArea limits its own size hint, which would make the dialog scroll even on a large
    // screen. Room for the vertical bar is added whether or not it shows, so that its appearance
    // does not take width from the content. Before setWidget() there is no content to measure and
    // the base hint serves.
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        return content->sizeHint()
            + QSize(verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace

// Builds the widgets without values; openDialog() fills them on each opening. The store and the
// shell are kept as references and must outlive the dialog.
SettingsDialog::SettingsDialog(QString settingsFile, LearnerStore& store, Shell& shell, QWidget* parent)
    : QDialog(parent)
    , m_file(std::move(settingsFile))
    , m_store(store)
    , m_shell(shell)
    , m_keyringTimeoutMs(DesktopKeyring::kDefaultTimeoutMs)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(tr("设置"));

    auto* addresses = new QGroupBox(tr("网址和语言（下次启动时生效）"), this);
    auto* grid = new QGridLayout(addresses);
    m_portalHost = addField(grid, 0, tr("学习门户主机："), QStringLiteral("portalHost"),
        tr("主机名或IP地址，可带 :端口，例如 portal.veltrano.example"));
    m_updateHost = addField(grid, 1, tr("更新检查主机："), QStringLiteral("updateHost"),
        tr("软件作者下载网站的主机名，可带 :端口；留空则不检查更新"));
    m_makerPage = addField(grid, 2, tr("作者主页："), QStringLiteral("makerPage"),
        tr("“最新软件”按钮打开的网址（http:// 或 https://）；留空则该按钮不可用"));
    m_language = new QComboBox(addresses);
    m_language->setObjectName(QStringLiteral("language"));
    // Each language by its own name, so that it can be found whatever the interface shows.
    m_language->addItem(tr("跟随系统"), QString());
    m_language->addItem(QStringLiteral("中文"), QStringLiteral("zh"));
    // The second argument is the code that goes into the settings file; save() reads it back
    // through currentData(), so the visible names can change freely. The first entry stores an
    // empty code for following the system.
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    auto* languageLabel = new QLabel(tr("界面语言："), addresses);
    languageLabel->setBuddy(m_language);
    grid->addWidget(languageLabel, 3, 0);
    grid->addWidget(m_language, 3, 1);

    // Certificates trusted from a login's box; each accepted only for its host.
    m_trustedCertificates = new QListWidget(addresses);
    m_trustedCertificates->setObjectName(QStringLiteral("trustedCertificates"));
    m_trustedCertificates->setToolTip(tr("登陆时选择“信任此证书”的网站证书：主机和证书指纹（SHA-256）"));
    m_trustedCertificates->setMaximumHeight(m_trustedCertificates->fontMetrics().height() * 3 + 8);
    m_removeCertificate = new QPushButton(tr("移除"), addresses);
    m_removeCertificate->setObjectName(QStringLiteral("removeCertificate"));
    // In a dialog, Enter in a text field can press an auto-default button; here that would remove
    // a certificate.
    m_removeCertificate->setAutoDefault(false);
    auto* certificatesLabel = new QLabel(tr("信任的证书："), addresses);
    certificatesLabel->setBuddy(m_trustedCertificates);
    grid->addWidget(certificatesLabel, 4, 0, Qt::AlignRight | Qt::AlignTop);
    auto* certificateRow = new QHBoxLayout;
    certificateRow->addWidget(m_trustedCertificates, 1);
    certificateRow->addWidget(m_removeCertificate, 0, Qt::AlignTop);
    grid->addLayout(certificateRow, 4, 1);
    // Deleting the item also takes it out of the list, and with no current item the delete does
    // nothing. The settings file changes only when save() writes the remaining entries, so closing
    // without saving keeps the certificate.
    connect(m_removeCertificate, &QPushButton::clicked, this, [this] {
        delete m_trustedCertificates->currentItem();
        m_removeCertificate->setEnabled(m_trustedCertificates->count() > 0);
    });

    auto* study = new QGroupBox(tr("学习（保存后立即生效）"), this);
    auto* studyGrid = new QGridLayout(study);
    m_giveUpMinutes = addField(studyGrid, 0, tr("放弃时间（分钟）："), QStringLiteral("giveUpMinutes"),
        tr("课程列表连续出错多少分钟后放弃本次学习（%1 到 %2）").arg(kGiveUpMin).arg(kGiveUpMax));
    m_quickSwitch = new QCheckBox(tr("快速换课：两次检查之间每30秒看一次当前课程"), study);
    m_quickSwitch->setObjectName(QStringLiteral("quickSwitch"));
    studyGrid->addWidget(m_quickSwitch, 1, 0, 1, 2);
    m_answerQuestions = new QCheckBox(tr("回答播放页面中的提问（如“您还在学习吗？”）"), study);
    m_answerQuestions->setObjectName(QStringLiteral("answerQuestions"));
    studyGrid->addWidget(m_answerQuestions, 2, 0, 1, 2);
    m_presenceButtons = addField(studyGrid, 3, tr("回答按钮上的文字："), QStringLiteral("presenceButtons"),
        tr("播放页面提问时，点击文字是其中之一的按钮；多个文字用逗号分开"));
    // toggled fires only when the state changes, so openDialog() also sets the field's enabled
    // state directly.
    connect(m_answerQuestions, &QCheckBox::toggled, m_presenceButtons, &QWidget::setEnabled);

    auto* notices = new QGroupBox(tr("桌面通知（保存后立即生效）"), this);
    auto* noticeGrid = new QGridLayout(notices);
    // The switches span both columns of the grid; the minutes field below them uses the two
    // columns for label and input.
    const auto addSwitch = [notices, noticeGrid](const QString& text, const QString& name, int row) {
        auto* box = new QCheckBox(text, notices);
        box->setObjectName(name);
        noticeGrid->addWidget(box, row, 0, 1, 2);
        return box;
    };
    m_notifyRunEnded = addSwitch(tr("学习结束时"), QStringLiteral("notifyRunEnded"), 0);
    m_notifyCourseFinished = addSwitch(tr("一门课程学完时"), QStringLiteral("notifyCourseFinished"), 1);
    m_notifyReloginFailed = addSwitch(tr("被退出后重新登陆失败时"), QStringLiteral("notifyReloginFailed"), 2);
    m_notifyPortalAway = addSwitch(tr("学习网站一直连不上时"), QStringLiteral("notifyPortalAway"), 3);
    m_portalAwayMinutes
        = addField(noticeGrid, 4, tr("连不上多少分钟后通知："), QStringLiteral("portalAwayMinutes"),
            tr("课程页面连续读不到多少分钟后通知（%1 到 %2）").arg(kGiveUpMin).arg(kGiveUpMax));

    auto* key = new QGroupBox(tr("学员密码的保护"), this);
    auto* keyLayout = new QGridLayout(key);
    m_keyKind = new QLabel(key);
    m_keyKind->setObjectName(QStringLiteral("keyKind"));
    m_toKeyring = new QPushButton(tr("改用密钥环"), key);
    m_toKeyring->setObjectName(QStringLiteral("toKeyring"));
    m_toKeyring->setToolTip(tr(kToKeyringTip));
    // As with the certificate button, Enter in a text field must not start this; it would
    // re-encrypt the stored passwords.
    m_toKeyring->setAutoDefault(false);
    keyLayout->addWidget(new QLabel(tr("现在使用："), key), 0, 0);
    keyLayout->addWidget(m_keyKind, 0, 1);
    keyLayout->addWidget(m_toKeyring, 0, 2);
    auto* rekeyNote = new QLabel(tr("改用自设的数据库密码：在命令行运行 kovrel store rekey"), key);
    keyLayout->addWidget(rekeyNote, 1, 0, 1, 3);

    auto* buttons = new QDialogButtonBox(this);
    // The box's accepted signal is not connected, so saving leaves the dialog open. After a
    // refusal the user can correct the field with the other input still in place.
    m_save = buttons->addButton(tr("保存"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("saveSettings"));
    auto* close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeSettings"));
    // Edits that were not saved are dropped: the next openDialog() fills the widgets from the file
    // again.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A clicked handler cannot await a coroutine, so the task is handed to Guard::detach with a
    // name for what was being done.
    connect(m_save, &QPushButton::clicked, this,
        [this] { Guard::detach(save(), QStringLiteral("settings save"), this); });
    connect(m_toKeyring, &QPushButton::clicked, this,
        [this] { Guard::detach(moveKeyToKeyring(), QStringLiteral("settings rekey"), this); });

    // The groups scroll on a screen too small for them; the buttons stay in sight.
    auto* groups = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(groups);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* group : { addresses, study, notices, key })
        groupLayout->addWidget(group);
    // Spare height goes below the last group and does not pull the groups apart.
    groupLayout->addStretch(1);
    auto* scroll = new WholeContentScroll(this);
    scroll->setObjectName(QStringLiteral("settingsGroups"));
    scroll->setWidget(groups);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    auto* where = new QLabel(tr("设置文件：%1").arg(m_file), this);
    where->setObjectName(QStringLiteral("settingsFile"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    layout->addWidget(buttons);
}

// The grid must already be installed on its group box, because parentWidget() supplies the parent
// of the label and the field. The hint is used twice: the placeholder disappears once the field
// has text, the tooltip stays.
QLineEdit* SettingsDialog::addField(
    QGridLayout* grid, int row, const QString& label, const QString& name, const QString& hint)
{
    QWidget* box = grid->parentWidget();
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setPlaceholderText(hint);
    edit->setMinimumWidth(320);
    grid->addWidget(new QLabel(label, box), row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Reads the file on each opening, so changes made to it since the last time are shown. If it
// cannot be loaded, the fields show the defaults of Settings.
void SettingsDialog::openDialog()
{
    m_shown = Settings::load(m_file).value_or(Settings());
    m_portalHost->setText(m_shown.portalHost);
    m_updateHost->setText(m_shown.updateHost);
    m_makerPage->setText(m_shown.makerPage);
    m_giveUpMinutes->setText(QString::number(m_shown.giveUpMinutes));
    m_quickSwitch->setChecked(m_shown.quickSwitch);
    m_answerQuestions->setChecked(m_shown.answerQuestions);
    m_presenceButtons->setText(m_shown.presenceButtons.join(QStringLiteral(", ")));
    m_presenceButtons->setEnabled(m_shown.answerQuestions);
    m_notifyRunEnded->setChecked(m_shown.notify.runEnded);
    m_notifyCourseFinished->setChecked(m_shown.notify.courseFinished);
    m_notifyReloginFailed->setChecked(m_shown.notify.reloginFailed);
    m_notifyPortalAway->setChecked(m_shown.notify.portalAway);
    // findData() gives -1 for a language code that is not in the list; max() turns that into entry
    // 0, follow the system.
    m_language->setCurrentIndex(std::max(0, m_language->findData(m_shown.language)));
    m_portalAwayMinutes->setText(QString::number(m_shown.notify.portalAwayMinutes));
    m_trustedCertificates->clear();
    m_trustedCertificates->addItems(m_shown.trustedCertificates.entries());
    // Selects the first certificate so that the remove button has something to act on straight
    // away.
    m_trustedCertificates->setCurrentRow(0);
    m_removeCertificate->setEnabled(m_trustedCertificates->count() > 0);
    showKeyKind();
    // open() makes the dialog modal to its parent window and returns at once, without an event
    // loop of its own.
    open();
}

// Called on opening and after each attempt to move the key, so that label and button match what
// the store reports. kind.value is read only when kind.ok() holds; a store that cannot be opened
// gets its own text and a disabled button.
void SettingsDialog::showKeyKind()
{
    const Stored<KeyKind> kind = m_store.keyKind();
    m_keyKind->setText(
        kind.ok() ? LogText::translated(StoreKey::kindText(kind.value)) : tr("（学员数据库打不开）"));
    // Red marks the default password. The empty style sheet is needed as well, to clear the red
    // after a move to the keyring.
    m_keyKind->setStyleSheet(
        kind.ok() && kind.value == KeyKind::DefaultPassword ? QStringLiteral("color: red") : QString());
    // Where no keyring can answer, the button says why instead of failing when pressed.
    const std::optional<LogText> noKeyring = DesktopKeyring::unavailable();
    // Pressing makes sense only with a readable store, a key that is not in the keyring yet and a
    // keyring that can answer.
    m_toKeyring->setEnabled(kind.ok() && kind.value != KeyKind::Keyring && !noKeyring);
    m_toKeyring->setToolTip(noKeyring ? noKeyring->shown() : tr(kToKeyringTip));
}

// The text is taken by value so that it lives in the coroutine while the box is open. Focus moves
// only after the box is closed, to the field that needs correcting; null stands for a failure that
// belongs to no field. The result is always false, and the callers here ignore it.
QCoro::Task<bool> SettingsDialog::refuse(LogText text, QWidget* field)
{
    co_await m_shell.showMessage(MessageIcon::Critical, text);
    if (field)
        field->setFocus();
    co_return false;
}

// Checks the input in turn and stops at the first problem, before anything is written, so a
// refused save leaves the file as it was. The texts are read once at the start, and what is
// written is the trimmed text that was checked, not what a field may hold later.
QCoro::Task<> SettingsDialog::save()
{
    const QString portal = m_portalHost->text().trimmed();
    const QString update = m_updateHost->text().trimmed();
    const QString maker = m_makerPage->text().trimmed();
    const QString language = m_language->currentData().toString();
    const std::optional<int> giveUp = wholeMinutes(m_giveUpMinutes->text().trimmed());
    const std::optional<int> awayMinutes = wholeMinutes(m_portalAwayMinutes->text().trimmed());
    const QStringList presenceButtons = Settings::textList(m_presenceButtons->text());
    if (!Settings::plausibleHost(portal)) {
        co_await refuse(QT_TRANSLATE_NOOP("Log",
                            "学习门户主机必须是主机名或IP地址，可带 :端口（例如 portal.veltrano.example 或 "
                            "127.0.0.1:8080），不能带 http:// 或路径。"),
            m_portalHost);
        co_return;
    }
    // Unlike the portal host, this one may be empty, which turns the update check off.
    if (!update.isEmpty() && !Settings::plausibleHost(update)) {
        co_await refuse(QT_TRANSLATE_NOOP("Log",
                            "更新检查主机必须是主机名或IP地址，可带 :端口，不能带 http:// 或路径；"
                            "留空则不检查更新。"),
            m_updateHost);
        co_return;
    }
    if (!makerPageUsable(maker)) {
        co_await refuse(
            QT_TRANSLATE_NOOP("Log", "作者主页必须是以 http:// 或 https:// 开头的完整网址，或留空。"),
            m_makerPage);
        co_return;
    }
    // The bounds go in as arguments of a composed text, which keeps the pattern translatable and
    // the numbers in step with the constants.
    if (!giveUp) {
        const LogText text
            = LogText::composed(QT_TRANSLATE_NOOP("Log", "放弃时间必须是 %1 到 %2 之间的整数（分钟）。"),
                QString::number(kGiveUpMin), QString::number(kGiveUpMax));
        co_await refuse(text, m_giveUpMinutes);
        co_return;
    }
    // An empty list is refused only while answering is on. With it off, the save goes ahead and
    // the write below falls back to the earlier texts.
    if (presenceButtons.isEmpty() && m_answerQuestions->isChecked()) {
        co_await refuse(QT_TRANSLATE_NOOP("Log", "回答播放页面的提问需要至少一个按钮文字，例如“继续学习”。"),
            m_presenceButtons);
        co_return;
    }
    // Checked even when the notice itself is switched off, because the number is written in either
    // case and *awayMinutes needs a value.
    if (!awayMinutes) {
        const LogText text
            = LogText::composed(QT_TRANSLATE_NOOP("Log", "通知前的分钟数必须是 %1 到 %2 之间的整数。"),
                QString::number(kGiveUpMin), QString::number(kGiveUpMax));
        co_await refuse(text, m_portalAwayMinutes);
        co_return;
    }

    // Only the keys set below change; other entries in the same file stay. No co_await stands
    // between here and sync(), so the user cannot alter a widget halfway through the writing.
    QSettings ini(m_file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("portal/host"), portal);
    ini.setValue(QStringLiteral("update/host"), update);
    ini.setValue(QStringLiteral("ui/makerPage"), maker);
    ini.setValue(QStringLiteral("ui/language"), language);
    ini.setValue(QStringLiteral("study/giveUpMinutes"), *giveUp);
    ini.setValue(QStringLiteral("study/quickSwitch"), m_quickSwitch->isChecked());
    ini.setValue(QStringLiteral("player/answerQuestions"), m_answerQuestions->isChecked());
    // Answering off keeps the texts the user had.
    ini.setValue(QStringLiteral("player/presenceButtons"),
        (presenceButtons.isEmpty() ? m_shown.presenceButtons : presenceButtons).join(QStringLiteral(", ")));
    ini.setValue(QStringLiteral("notify/runEnded"), m_notifyRunEnded->isChecked());
    ini.setValue(QStringLiteral("notify/courseFinished"), m_notifyCourseFinished->isChecked());
    ini.setValue(QStringLiteral("notify/reloginFailed"), m_notifyReloginFailed->isChecked());
    ini.setValue(QStringLiteral("notify/portalAway"), m_notifyPortalAway->isChecked());
    ini.setValue(QStringLiteral("notify/portalAwayMinutes"), *awayMinutes);
    QStringList trusted;
    for (int i = 0; i < m_trustedCertificates->count(); ++i)
        trusted << m_trustedCertificates->item(i)->text();
    // With no certificates left the key is removed, so that no entry for an empty list stays in
    // the file.
    if (trusted.isEmpty())
        ini.remove(QStringLiteral("portal/trustedCertificates"));
    else
        ini.setValue(QStringLiteral("portal/trustedCertificates"), trusted);
    // setValue() only changes values in memory. sync() writes them out, and only then does
    // status() tell whether the file could be written.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        const LogText text
            = LogText::composed(QT_TRANSLATE_NOOP("Log", "无法写入设置文件 %1，设置没有保存。"), m_file);
        co_await refuse(text, nullptr);
        co_return;
    }
    // Compared before m_shown is replaced below; afterwards the old values would be gone. Changing
    // only the give-up time from 30 to 45, for example, leaves this false and the shorter message
    // appears.
    const bool addressesChanged = portal != m_shown.portalHost || update != m_shown.updateHost
        || maker != m_shown.makerPage || language != m_shown.language;
    // Reading the file back gives listeners the settings as Settings::load() understands them, not
    // the raw field texts. The signal goes out before the message box, so they need not wait for
    // the user to close it.
    m_shown = Settings::load(m_file).value_or(m_shown);
    emit settingsSaved(m_shown);
    const LogText saved = addressesChanged ? LogText(QT_TRANSLATE_NOOP("Log",
                              "设置已保存。学习和通知设置已经生效；网址和语言的改动在下次启动时生效。"))
                                           : LogText(QT_TRANSLATE_NOOP("Log", "设置已保存，已经生效。"));
    co_await m_shell.showMessage(MessageIcon::Information, saved);
}

// The new key is obtained from the keyring first and the store is re-encrypted second, so the
// passwords do not come to depend on a key the keyring refused. Whichever way it ends,
// showKeyKind() runs before the message box and sets the button by the store's actual state.
QCoro::Task<> SettingsDialog::moveKeyToKeyring()
{
    // Off while the keyring is being asked, which can take a while; a second press would start
    // another move alongside this one.
    m_toKeyring->setEnabled(false);
    StoreKey key = co_await StoreKeys::newKeyringKey(m_keyringTimeoutMs);
    // A non-empty reason means there is no usable new key. The store has not been touched at this
    // point.
    if (!key.unavailable.isEmpty()) {
        showKeyKind();
        const LogText text = LogText::composed(
            QT_TRANSLATE_NOOP("Log", "桌面密钥环没有接受新的密钥（%1），学员密码仍按原样保存。"),
            key.unavailable);
        co_await refuse(text, nullptr);
        co_return;
    }
    if (m_store.rekey(key) != StoreStatus::Ok) {
        // The reason is copied before the next co_await, since other work with the store during
        // that wait could replace its last error.
        const QString why = m_store.lastError();
        // The store still uses its old key, so the new keyring entry would protect nothing and is
        // taken out again.
        co_await DesktopKeyring::remove(key.keyringEntry, m_keyringTimeoutMs);
        showKeyKind();
        const LogText text = LogText::composed(
            QT_TRANSLATE_NOOP("Log", "重新加密学员密码失败（%1），学员数据库没有改动。"), why);
        co_await refuse(text, nullptr);
        co_return;
    }
    // The store has taken over the key, so this copy is cleared before the message box, which may
    // stay open for a long time.
    key.wipe();
    showKeyKind();
    co_await m_shell.showMessage(
        MessageIcon::Information, QT_TRANSLATE_NOOP("Log", "学员密码已改用桌面密钥环中的随机密钥加密。"));
}
