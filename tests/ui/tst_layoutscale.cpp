// The main window and the dialogs at the scale the run is given
// (QT_SCALE_FACTOR): every visible label and button gets at least the room
// its text asks for. Each window is saved as a screenshot beside the test
// (layout-<scale>-<window>.png) for a person to look at. KOVREL_TEST_LANGUAGE=en
// runs the same in the English interface (layout-<scale>-en-<window>.png).
// Every window also lies inside the screen's available area, and every other
// window opens centred on the main window (as far as the area allows);
// KOVREL_TEST_SCREEN names the screen in the screenshots' names.
#include "core/Clock.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "courses/CourseList.h"
#include "courses/CourseSelectDialog.h"
#include "courses/NetSpeedDialog.h"
#include "courses/PortalCheck.h"
#include "courses/SpecialClassDialog.h"
#include "courses/StudySession.h"
#include "store/LearnerDialog.h"
#include "support/GuiTestMain.h"
#include "support/RefusedPort.h"
#include "support/TempStore.h"
#include "ui/CheckDialog.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/ReportWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/StudyPanel.h"
#include "ui/WindowFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// An address on 127.0.0.1 where nothing listens: the window shows its start page.
QString refusedUrl()
{
    static const RefusedPort refused;
    return QStringLiteral("http://%1/portal/index.action").arg(refused.hostAndPort());
}

QString scaleName()
{
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    const QString name = scale.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(scale);
    const QString screen = qEnvironmentVariable("KOVREL_TEST_SCREEN");
    return screen.isEmpty() ? name : name + QLatin1Char('-') + screen;
}

// What a control shows that does not fit: its text, its size, the size its text needs.
QStringList clippedControls(QWidget* top)
{
    QStringList clipped;
    QList<QWidget*> controls;
    for (QLabel* label : top->findChildren<QLabel*>())
        controls << label;
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
        controls << button;
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(top) || control->window() != top)
            continue;
        const QSize hint = control->sizeHint();
        const int neededHeight
            = control->hasHeightForWidth() ? control->heightForWidth(control->width()) : hint.height();
        const auto* label = qobject_cast<QLabel*>(control);
        // A wrapping label may be narrower than its one-line hint: it wraps.
        const bool wraps = label && label->wordWrap();
        if ((!wraps && control->width() < hint.width()) || control->height() < neededHeight) {
            const QString text = label ? label->text() : static_cast<QAbstractButton*>(control)->text();
            clipped << QStringLiteral("%1 \"%2\" %3x%4, needs %5x%6")
                           .arg(control->objectName(), text.left(40))
                           .arg(control->width())
                           .arg(control->height())
                           .arg(wraps ? control->width() : hint.width())
                           .arg(neededHeight);
        }
    }
    return clipped;
}

// What is wrong with where `top` lies: outside the available area, or (any
// window but `main`) away from the middle of `main` without the area's edge
// to explain it. The frame counts: it is what the user sees.
// Where a label's text is drawn: its width, from the side it is aligned to.
QRect textRect(const QLabel* label)
{
    const QRect box = label->geometry();
    const int width = std::min(box.width(), label->fontMetrics().horizontalAdvance(label->text()));
    QRect drawn(box.topLeft(), QSize(width, box.height()));
    if (label->alignment() & Qt::AlignRight)
        drawn.moveRight(box.right());
    else if (label->alignment() & Qt::AlignHCenter)
        drawn.moveCenter(box.center());
    return drawn;
}

// Labels side by side whose texts are drawn over each other (a caption longer
// in this language running into its value).
QStringList overlappingTexts(QWidget* top)
{
    QStringList problems;
    const QList<QLabel*> labels = top->findChildren<QLabel*>();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        for (qsizetype j = i + 1; j < labels.size(); ++j) {
            const QLabel* a = labels[i];
            const QLabel* b = labels[j];
            if (a->parentWidget() != b->parentWidget() || !a->isVisibleTo(top) || !b->isVisibleTo(top)
                || a->text().isEmpty() || b->text().isEmpty() || a->wordWrap() || b->wordWrap())
                continue;
            if (textRect(a).intersects(textRect(b)))
                problems << QStringLiteral("\"%1\" is drawn over \"%2\"").arg(a->text(), b->text());
        }
    }
    return problems;
}

QStringList placementProblems(QWidget* top, QWidget* main)
{
    QStringList problems;
    const QRect area = WindowFit::availableArea(top);
    const QRect frame = top->frameGeometry();
    if (!area.contains(frame))
        problems << QStringLiteral("%1 at %2,%3 %4x%5 leaves the available area %6,%7 %8x%9")
                        .arg(top->objectName())
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(area.x())
                        .arg(area.y())
                        .arg(area.width())
                        .arg(area.height());
    if (top == main)
        return problems;
    QRect expected = frame;
    expected.moveCenter(main->frameGeometry().center());
    expected.moveLeft(
        std::clamp(expected.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    expected.moveTop(
        std::clamp(expected.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    // Qt centres a dialog allowing for a frame it has to guess (10 by 40
    // pixels) where no window manager has told it one.
    const QPoint off = frame.center() - expected.center();
    if (std::abs(off.x()) > 16 || std::abs(off.y()) > 48)
        problems << QStringLiteral("%1 is centred %2,%3 away from the main window's middle")
                        .arg(top->objectName())
                        .arg(off.x())
                        .arg(off.y());
    return problems;
}

// The interface's marked texts that English translates, as patterns of
// their source: found in the English interface, one was shown without its
// translation. A placeholder stands for any text; texts of a character or two
// (a bracket, a colon) stand inside other texts too, and portal words kept
// as they are (“我的专题班”) are no fault.
const QList<QRegularExpression>& markedTexts()
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> found;
        QFile file(QStringLiteral(KOVREL_TEST_DATA "/../../translations/kovrel_en.ts"));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        static const QRegularExpression placeholder(QStringLiteral("%[0-9]+"));
        QXmlStreamReader xml(&file);
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                continue;
            }
            if (xml.name() != QLatin1String("translation"))
                continue;
            const QString translation = xml.readElementText();
            QStringList parts = source.split(placeholder);
            const QString literal = parts.join(QString());
            const bool chinese = std::any_of(literal.begin(), literal.end(),
                [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
            if (!chinese || literal.trimmed().size() < 3 || translation == source)
                continue;
            for (QString& part : parts)
                part = QRegularExpression::escape(part);
            found << QRegularExpression(
                parts.join(QStringLiteral(".*")), QRegularExpression::DotMatchesEverythingOption);
        }
        return found;
    }();
    return patterns;
}

// Every text a person reads in `top`: captions, labels, titles, tooltips, hints.
QStringList shownTexts(QWidget* top)
{
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    QStringList texts;
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(top))
            continue;
        texts << w->windowTitle() << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
    }
    texts.removeAll(QString());
    return texts;
}

QStringList untranslatedTexts(QWidget* top)
{
    QStringList problems;
    for (const QString& text : shownTexts(top)) {
        for (const QRegularExpression& marked : markedTexts()) {
            if (marked.match(text).hasMatch())
                problems
                    << QStringLiteral("shown untranslated: \"%1\" in \"%2\"").arg(marked.pattern(), text);
        }
    }
    return problems;
}

void saveShot(QWidget* top, const QString& name)
{
    const QString language = qEnvironmentVariable("KOVREL_TEST_LANGUAGE");
    const QString tag = language.isEmpty() ? scaleName() : scaleName() + QLatin1Char('-') + language;
    const QString path = QDir::current().filePath(QStringLiteral("layout-%1-%2.png").arg(tag, name));
    QVERIFY2(top->grab().save(path), qPrintable(path));
}

bool settled(QWidget* top)
{
    return QTest::qWaitForWindowExposed(top, 30000);
}

} // namespace

class LayoutScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowFits_data();
    void windowFits();

private:
    // Opens the window a row names and returns it once it is on screen.
    QWidget* openWindow(const QString& which);

    Settings m_settings;
    Clock m_clock { 0.01 };
    std::unique_ptr<TempStore> m_data;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<NetworkWait> m_waits;
    StudySession m_session;
    CourseList m_courses;
    std::unique_ptr<QDialog> m_dialog;
    std::unique_ptr<TempStore> m_defaultKeyed;
    std::optional<QCoro::Task<>> m_message;
};

void LayoutScaleTest::init()
{
    m_data = std::make_unique<TempStore>(refusedUrl());
    QVERIFY(m_data->isValid());
    m_window = std::make_unique<MainWindow>(m_settings, m_clock, m_data->store(), m_data->dataDir());
    m_waits = std::make_unique<NetworkWait>(m_clock, *m_window);
    m_window->showMaximisedAtUsableSize();
    QVERIFY(settled(m_window.get()));
}

void LayoutScaleTest::initTestCase()
{
    WindowFit::install();
    const QString language = qEnvironmentVariable("KOVREL_TEST_LANGUAGE");
    if (!language.isEmpty())
        QVERIFY(Language::install(language));
}

void LayoutScaleTest::cleanup()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top))
            box->accept();
    m_message.reset();
    m_dialog.reset();
    m_defaultKeyed.reset();
    m_waits.reset();
    m_window.reset();
    m_data.reset();
}

QWidget* LayoutScaleTest::openWindow(const QString& which)
{
    if (which == QLatin1String("main")) {
        m_window->setStatus(QStringLiteral("登陆成功！请选择课程学习（或用自动换课功能学习）。"));
        m_window->showCurrentUser(QStringLiteral("演示学员"));
        return m_window.get();
    }
    if (which == QLatin1String("study panel")) {
        m_window->studyPanel().show();
        return m_window->studyPanel().window();
    }
    if (which == QLatin1String("message")) {
        // One of the program's longest boxes, in the language under test.
        m_message.emplace(m_window->showMessage(MessageIcon::Information,
            QStringLiteral("登陆成功！请选择课程学习（或用自动换课功能学习）。若网页中没有显示登陆成功，则检"
                           "查一下“学员管理”的学员信息是否正确。")));
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor(
            [&box] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if ((box = qobject_cast<QMessageBox*>(top)) && box->isVisible())
                        return true;
                return false;
            },
            30000);
        return box;
    }
    if (which == QLatin1String("learners"))
        m_dialog = std::make_unique<LearnerDialog>(m_data->store(), m_settings, *m_window, m_window.get());
    else if (which == QLatin1String("learners default password")) {
        // With the red line that the built-in default password brings.
        m_defaultKeyed = std::make_unique<TempStore>(refusedUrl(), Settings::builtInStorePassword());
        auto* learners = new LearnerDialog(m_defaultKeyed->store(), m_settings, *m_window, m_window.get());
        m_dialog.reset(learners);
        learners->openDialog();
        auto* line = learners->findChild<QLabel*>(QStringLiteral("defaultKeyWarning"));
        (void)QTest::qWaitFor([line] { return line && line->isVisible(); }, 30000);
        return learners;
    } else if (which == QLatin1String("settings")) {
        auto* settings = new SettingsDialog(
            m_data->dataDir() + QStringLiteral("kovrel.ini"), m_data->store(), *m_window, m_window.get());
        m_dialog.reset(settings);
        settings->openDialog();
        return settings;
    } else if (which == QLatin1String("portal check")) {
        auto* check = new CheckDialog(m_data->dataDir(), m_window.get());
        m_dialog.reset(check);
        check->openFor({ QStringLiteral("演示学员") }, QStringLiteral("演示学员"));
        CheckReport report = PortalCheck::planned(2);
        CheckLine& failed = report.lines()[0];
        failed.state = CheckLine::State::Failed;
        failed.found = LogText(
            QStringLiteral("http://127.0.0.1:8080/portal/login.action 打不开：net::ERR_CONNECTION_REFUSED"));
        failed.dumpFile = m_data->dataDir() + QStringLiteral("check-address-20160718-203000.txt");
        check->showPlan(report.lines());
        for (int i = 0; i < report.lines().size(); ++i)
            check->showLine(report.lines().at(i), i + 1, int(report.lines().size()));
        check->showSummary(report.summary(), false);
        return check;
    } else if (which == QLatin1String("portal check cancelling")) {
        // A check under way that the user has just cancelled: its cancel button and its longest summary.
        auto* check = new CheckDialog(m_data->dataDir(), m_window.get());
        m_dialog.reset(check);
        check->openFor({ QStringLiteral("演示学员") }, QStringLiteral("演示学员"));
        CheckReport report = PortalCheck::planned(0);
        check->showPlan(report.lines());
        for (int i = 0; i < 3; ++i) {
            CheckLine& held = report.lines()[i];
            held.state = CheckLine::State::Held;
            held.found = LogText(QStringLiteral("欢迎您:演示学员"));
            check->showLine(held, i + 1, int(report.lines().size()));
        }
        check->setRunning(true);
        if (auto* cancel = check->findChild<QPushButton*>(QStringLiteral("btn_checkCancel")))
            cancel->click();
        return check;
    } else if (which == QLatin1String("report")) {
        auto* report = new ReportWindow(m_data->dataDir(), m_window.get());
        m_dialog.reset(report);
        report->openFresh();
        return report;
    } else if (which == QLatin1String("help")) {
        // Shown in a window of the program's own where no desktop browser opens it.
        m_window->setUrlOpener([](const QUrl&) { return false; });
        auto* button = m_window->findChild<QAbstractButton*>(QStringLiteral("Btn_useSM"));
        if (!button)
            return nullptr;
        button->click();
        return m_window->findChild<QWidget*>(QStringLiteral("helpWindow"));
    } else if (which == QLatin1String("network speed"))
        m_dialog = std::make_unique<NetSpeedDialog>(*m_waits, m_window.get());
    else if (which == QLatin1String("special class"))
        m_dialog = std::make_unique<SpecialClassDialog>(m_session, m_window.get());
    else if (which == QLatin1String("course choice")) {
        for (const char* name :
            { "安全生产法律法规解读", "职业道德与职业素养（第二版）", "信息技术应用能力提升" })
            m_courses.addName(QString::fromUtf8(name));
        m_dialog = std::make_unique<CourseSelectDialog>(m_courses, m_window.get());
    } else
        return nullptr;
    m_dialog->open();
    return m_dialog.get();
}

void LayoutScaleTest::windowFits_data()
{
    QTest::addColumn<QString>("window");
    for (const char* window : { "main", "study panel", "message", "learners", "learners default password",
             "settings", "portal check", "portal check cancelling", "report", "help", "network speed",
             "special class", "course choice" })
        QTest::newRow(window) << QString::fromLatin1(window);
}

void LayoutScaleTest::windowFits()
{
    QFETCH(QString, window);
    QWidget* top = openWindow(window);
    QVERIFY2(top, qPrintable(window));
    QVERIFY(settled(top));
    // One more turn of the event loop: layouts settle after the first show.
    QCoreApplication::processEvents();
    saveShot(top, QString(window).replace(QLatin1Char(' '), QLatin1Char('-')));
    const QStringList clipped
        = clippedControls(top) + placementProblems(top, m_window.get()) + overlappingTexts(top);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    if (qEnvironmentVariable("KOVREL_TEST_LANGUAGE") == QLatin1String("en")) {
        QVERIFY(!markedTexts().isEmpty());
        const QStringList untranslated = untranslatedTexts(top);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
    }
}

KOVREL_GUI_TEST_MAIN(LayoutScaleTest)
#include "tst_layoutscale.moc"
