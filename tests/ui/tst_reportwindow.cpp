// The "学习报告" window over a history the test writes: the chart drawn off
// screen with every course's line in it, the runs to choose from, their
// tables, and what the save buttons write.
#include "history/HistoryStore.h"
#include "ui/HistoryChart.h"
#include "ui/ReportWindow.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the report window against histories that the tests themselves record through
// HistoryStore. initTestCase() fills a shared folder with two finished runs, and the tests of
// switching, drawing and saving open a ReportWindow on it. Tests that need an unusual history, or
// none, use a temporary folder of their own, so the shared run count stays two. A window shows
// nothing useful until reload() or openFresh() has read the history; after that showRun() or the
// combo box picks the run. Runs start at one fixed wall time, so expected values follow from
// offsets alone.
constexpr qint64 kStartedWall = 1765000000000;

// A run begun at kStartedWall; its id.
qint64 beginRun(HistoryStore& store, const QString& learner, int mode, const QString& choices)
{
    HistoryRun run;
    run.learner = learner;
    run.mode = mode;
    run.choices = choices;
    run.startedWall = kStartedWall;
    return store.beginRun(run);
}

// Records one complete run: the courses follow one another on a single clock, with five minutes
// between readings. The list must not be empty, since the event below is put on its first course.
// The fixed mode and choices come back as text in the summary label that
// showsTheLastRunAndSwitches() compares.
void addRun(HistoryStore& store, const QString& learner, const QList<std::pair<QString, QList<int>>>& courses)
{
    const qint64 id = beginRun(store, learner, 1, QStringLiteral("{\"netSpeed\":1}"));
    qint64 at = 0;
    for (const auto& [name, percents] : courses) {
        for (int p : percents) {
            // Each sample carries its time twice, as wall time and as milliseconds since the
            // start, and its progress twice, as text and as a number: p = 30 gives "30%" and 30.
            // The second percent sign has no digit after it, so arg() leaves it in place.
            store.addSamples(id, { { kStartedWall + at, at, name, QStringLiteral("%1%").arg(p), p, true } });
            at += 300000;
        }
    }
    // Ten minutes in, whatever the readings are; the events table is later expected to show this
    // as 0:10:00.
    store.addEvent(
        id, { kStartedWall + 600000, 600000, QStringLiteral("stall_reopen"), courses.first().first });
    // The clock has already moved on past the last reading, so the run ends five minutes after it.
    // Six readings, at 0 to 25 minutes, give a run of 30 minutes.
    store.endRun(id, kStartedWall + at, at, QStringLiteral("ran_out"));
}

// Pixels close to `colour`: a drawn line of that series leaves many.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are summed, which lets the softened edge of a line
            // count as well. Against white, (245, 245, 245) differs by 30 and counts, while (240,
            // 240, 240) differs by 45 and does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 40)
                ++n;
        }
    }
    return n;
}

// Pixels of `colour` where the chart draws its data, its legend hidden (the
// legend's marker has every series' colour, drawn or not).
int plotPixelsNear(QChart* chart, const QColor& colour)
{
    chart->legend()->hide();
    // The view takes ownership of the chart and deletes it on return, so a caller must read what
    // it needs from the chart beforehand and not touch it afterwards.
    QChartView view(chart);
    view.resize(640, 360);
    // Showing the view makes Qt lay it out at the size set above, and this attribute keeps it off
    // the screen. The events are processed before the grab so that plotArea() describes the final
    // layout.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::processEvents();
    const QImage image = view.grab().toImage().copy(chart->plotArea().toRect());
    return pixelsNear(image, colour);
}

// Builds a chart for the run and returns its time labels from left to right. A missing axis, or
// one of another type, gives an empty list, so the caller's comparison fails instead of the test
// crashing.
QStringList timeLabels(const RunSummary& run)
{
    QScopedPointer<QChart> chart(HistoryChart::build(run));
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal);
    auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.first());
    return axis ? axis->categoriesLabels() : QStringList();
}

} // namespace

// Qt Test calls initTestCase() once before the other slots and feeds each _data slot's rows to the
// test of the same name. The shared folder lives as long as this object and also receives the
// files that savesTheShownRun() writes.
class TestReportWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString dataDir() const { return m_dir.path() + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The store is local, so it is gone before a test opens a window on the same folder. The
        // order of the two runs matters: tests reach the first as index 0 and expect the second to
        // be the latest.
        HistoryStore store(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Record);
        addRun(store, QStringLiteral("学员"),
            { { QStringLiteral("课程一"), { 0, 30, 60, 90 } }, { QStringLiteral("课程二"), { 10, 70 } } });
        // A name that spells a placeholder is shown as it is.
        addRun(store, QStringLiteral("李四%2"), { { QStringLiteral("班课"), { 20, 20, 40, 80, 100 } } });
    }

    void chartDrawsEveryCourse()
    {
        ReportWindow window(dataDir());
        window.reload();
        window.showRun(0);
        // A copy, so the summary stays as it is whatever the window shows next.
        const RunSummary run = *window.shownRun();
        QScopedPointer<QChart> chart(HistoryChart::build(run));
        const QList<QAbstractSeries*> series = chart->series();
        QCOMPARE(series.size(), 2);
        // Each course left the list at its last reading below 100 (the first one when
        // the second came up, the second when the list ran out): its line ends at 100 then.
        QCOMPARE(run.courses.at(0).endProgress, QStringLiteral("100%"));
        QCOMPARE(run.courses.at(1).endProgress, QStringLiteral("100%"));
        // In minutes and percent: the first course is read at 0, 5, 10 and 15 minutes and the
        // second comes up at 20, so the first line closes at (20, 100). The second is read at 20
        // and 25 and closes when the run ends at 30.
        QCOMPARE(static_cast<QLineSeries*>(series.at(0))->points().constLast(), QPointF(20, 100));
        QCOMPARE(static_cast<QLineSeries*>(series.at(1))->points().constLast(), QPointF(30, 100));
        const QImage image = HistoryChart::render(run, QSize(640, 360));
        QCOMPARE(image.size(), QSize(640, 360));
        // The colours the chart's theme gives its lines, in order; each is on the image.
        const QImage again = HistoryChart::render(run, QSize(640, 360));
        // Two renderings of one summary must match pixel for pixel; an animation caught halfway,
        // for instance, would make them differ.
        QCOMPARE(again, image);
        // The colours are taken from the chart built above while the image comes from render(), so
        // this also needs both to give the same course the same colour.
        for (QAbstractSeries* s : series) {
            const QColor colour = static_cast<QLineSeries*>(s)->color();
            QVERIFY2(pixelsNear(image, colour) > 100, qPrintable(colour.name()));
        }
    }

    // A portal's name of 200,000 characters: kept whole in the summary, cut
    // where it is drawn, so that the legend and the table stay cheap.
    void longNameIsCutWhereItIsDrawn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.path() + QLatin1Char('/');
        const QString name = QString(200000, QChar(0x8BFE));
        {
            HistoryStore store(HistoryStore::pathIn(data), HistoryStore::Access::Record);
            addRun(store, QStringLiteral("学员"), { { name, { 10, 40 } } });
        }
        ReportWindow window(data);
        window.reload();
        window.showRun(0);
        const RunSummary run = *window.shownRun();
        QCOMPARE(run.courses.at(0).name, name);
        QScopedPointer<QChart> chart(HistoryChart::build(run));
        const QString legend = static_cast<QLineSeries*>(chart->series().at(0))->name();
        // The limit of 120 includes the ellipsis that marks the cut. The table cell below is
        // allowed more room, up to 300.
        QVERIFY(legend.size() <= 120 && legend.endsWith(QChar(0x2026)));
        QCOMPARE(HistoryChart::render(run, QSize(640, 360)).size(), QSize(640, 360));
        const auto* courses = window.findChild<QTableWidget*>(QStringLiteral("reportCourses"));
        QVERIFY(courses);
        QVERIFY(courses->item(0, 0)->text().size() <= 300);
    }

    void showsTheLastRunAndSwitches()
    {
        ReportWindow window(dataDir());
        // Unlike the tests that call showRun(0), this one leaves the choice to the window, which
        // must land on the latest run, index 1.
        window.openFresh();
        auto* runs = window.findChild<QComboBox*>(QStringLiteral("reportRuns"));
        auto* courses = window.findChild<QTableWidget*>(QStringLiteral("reportCourses"));
        auto* events = window.findChild<QTableWidget*>(QStringLiteral("reportEvents"));
        QVERIFY(runs && courses && events);
        QCOMPARE(runs->count(), 2);
        QCOMPARE(runs->currentIndex(), 1);
        QCOMPARE(courses->rowCount(), 1);
        QCOMPARE(courses->item(0, 0)->text(), QStringLiteral("班课"));
        QCOMPARE(courses->item(0, 2)->text(), QStringLiteral("100%"));
        QCOMPARE(courses->item(0, 3)->text(), QStringLiteral("是"));
        // The learner's name contains "%2", which chained arg() calls would take for a placeholder
        // and fill with a later value. The mode and choices must therefore appear after the name,
        // not inside it. Only the start of the text is compared.
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("reportSummary"))
                    ->text()
                    .startsWith(QStringLiteral(
                        "学员：李四%2　模式：自动换课1　选择：网速：1\n结束：课程已全部学完　")));

        // The combo box signals the change before this call returns, so the tables can be checked
        // at once without running the event loop. Cells are looked up again afterwards, because
        // refilling a table may replace its items.
        runs->setCurrentIndex(0);
        QCOMPARE(courses->rowCount(), 2);
        QCOMPARE(courses->item(1, 0)->text(), QStringLiteral("课程二"));
        QCOMPARE(courses->item(1, 1)->text(), QStringLiteral("10%"));
        QCOMPARE(events->rowCount(), 1);
        QCOMPARE(events->item(0, 0)->text(), QStringLiteral("0:10:00"));
        // The window names the event in words; the history and the report command keep its kind.
        QCOMPARE(events->item(0, 1)->text(), QStringLiteral("进度不动，重新打开课程"));
        QCOMPARE(window.findChild<QChartView*>(QStringLiteral("reportChart"))->chart()->series().size(), 2);
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("reportSaveChart"))->isEnabled());
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("reportSaveTables"))->isEnabled());
    }

    // The labels of the time axis: each one apart, in minutes or h:mm, from 0
    // to the run's end in at most five steps a reader counts in.
    void timeAxisReads_data()
    {
        // A value must have exactly its column's type, which is why the rows wrap their numbers in
        // qint64().
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("40 seconds") << qint64(40000) << QStringList { "0", "0.25", "0.5", "0.75" };
        QTest::newRow("3 minutes") << qint64(3 * 60000) << QStringList { "0", "1", "2", "3" };
        // The axis ends on the first whole step at or past the run's end: 4.5 minutes in steps of
        // 1 gives 5, and 47 minutes in steps of 10 gives 50.
        QTest::newRow("4 and a half minutes")
            << qint64(270000) << QStringList { "0", "1", "2", "3", "4", "5" };
        QTest::newRow("47 minutes") << qint64(47 * 60000)
                                    << QStringList { "0", "10", "20", "30", "40", "50" };
        QTest::newRow("2 hours 10") << qint64(130 * 60000)
                                    << QStringList { "0:00", "0:30", "1:00", "1:30", "2:00", "2:30" };
        QTest::newRow("5 hours") << qint64(5 * 3600000)
                                 << QStringList { "0:00", "1:00", "2:00", "3:00", "4:00", "5:00" };
        // A run of no length still gets one step, so the axis never has zero width.
        QTest::newRow("no time at all") << qint64(0) << QStringList { "0", "0.25" };
    }

    void timeAxisReads()
    {
        QFETCH(qint64, durationMs);
        QFETCH(QStringList, labels);
        // The summary is made by hand with a duration and no courses, so the time axis has to be
        // there even when no line is drawn.
        RunSummary run;
        run.durationMs = durationMs;
        QCOMPARE(timeLabels(run), labels);
        QScopedPointer<QChart> chart(HistoryChart::build(run));
        auto* axis = static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
        QCOMPARE(axis->min(), 0.0);
        // The axis counts minutes and the duration milliseconds: for 40 seconds the axis ends at
        // 0.75, which is 45000 ms and covers 40000. The last label must sit exactly at that end.
        QVERIFY(axis->max() * 60000 >= double(durationMs));
        QCOMPARE(axis->endValue(labels.last()), axis->max());
    }

    // A course read once (the run stopped before its second tick) is a point, not nothing.
    void singleReadingIsAPoint()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.path() + QLatin1Char('/');
        {
            HistoryStore store(HistoryStore::pathIn(data), HistoryStore::Access::Record);
            // One reading, a minute in, and an end brought about by the user instead of the list
            // running out.
            const qint64 id = beginRun(store, QStringLiteral("学员"), 2, QStringLiteral("{}"));
            store.addSamples(id,
                { { kStartedWall + 60000, 60000, QStringLiteral("课程一"), QStringLiteral("40%"), 40,
                    true } });
            store.endRun(id, kStartedWall + 200000, 200000, QStringLiteral("stopped: the user"));
        }
        ReportWindow window(data);
        window.reload();
        QVERIFY(window.shownRun());
        QChart* chart = HistoryChart::build(*window.shownRun());
        QCOMPARE(chart->series().size(), 1);
        // Read before the call below, which hands the chart to a view that deletes it. That call
        // counts pixels in the plot area alone, so the legend's marker cannot stand in for the
        // missing point.
        const QColor colour = static_cast<QLineSeries*>(chart->series().first())->color();
        QVERIFY(plotPixelsNear(chart, colour) > 20);
    }

    // The login that led to the run is recorded just before it began.
    void eventBeforeTheStartReadsAsTheStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.path() + QLatin1Char('/');
        {
            HistoryStore store(HistoryStore::pathIn(data), HistoryStore::Access::Record);
            const qint64 id = beginRun(store, QStringLiteral("学员"), 1, QStringLiteral("{}"));
            // The offset is negative, 31 seconds before the start, and must read 0:00:00 instead
            // of a negative time. The later event, at 61000 ms, shows that ordinary offsets are
            // left alone: 0:01:01. The run has no samples, and its events are listed all the same.
            store.addEvent(
                id, { kStartedWall - 31000, -31000, QStringLiteral("login"), QStringLiteral("学员") });
            store.addEvent(id, { kStartedWall + 61000, 61000, QStringLiteral("relogin"), QString() });
            store.endRun(id, kStartedWall + 120000, 120000, QStringLiteral("ran_out"));
        }
        ReportWindow window(data);
        window.reload();
        auto* events = window.findChild<QTableWidget*>(QStringLiteral("reportEvents"));
        QCOMPARE(events->rowCount(), 2);
        QCOMPARE(events->item(0, 0)->text(), QStringLiteral("0:00:00"));
        QCOMPARE(events->item(1, 0)->text(), QStringLiteral("0:01:01"));
    }

    // The save buttons ask in the user's own folders, in a dialog whose file
    // list writes its dates as the interface does.
    void saveAsksInTheUsersFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("chart: Pictures") << "reportSaveChart"
                                         << "Pictures"
                                         << "学习进度.png";
        QTest::newRow("tables: Documents") << "reportSaveTables"
                                           << "Documents"
                                           << "学习报告.csv";
    }

    void saveAsksInTheUsersFolder()
    {
        QFETCH(QString, button);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(folder));
        const QString earlier = home.filePath(folder + QStringLiteral("/earlier.txt"));
        // An empty file that gives the dialog's list a date to show; its real modification time is
        // read back below for the expected text.
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Both variables point into the temporary home, so the standard folders resolve there and
        // a user-dirs setting of the real account cannot redirect them.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // The interface in Chinese, whatever this machine's locale.
        const QLocale oldLocale;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // A failed check returns from the test at once, so the restoring is left to a guard. An
        // unset XDG_CONFIG_HOME is removed again instead of being set to an empty string, which is
        // a different state. The window is declared later and so is destroyed before the
        // environment changes back.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
            QLocale::setDefault(oldLocale);
        });

        ReportWindow window(dataDir());
        window.openFresh();
        // The click returns while the dialog is still open, which is what lets the test look it up
        // as the window's child, inspect it and reject it at the end.
        window.findChild<QPushButton*>(button)->click();
        auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("reportSaveDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->directory().absolutePath(), QDir(home.filePath(folder)).absolutePath());
        // The proposed name counts as the selected file although nothing by that name exists yet.
        // With no selection, value(0) gives an empty string and a readable failure.
        QCOMPARE(dialog->selectedFiles().value(0), home.filePath(folder + QLatin1Char('/') + name));
        QAbstractProxyModel* list = dialog->proxyModel();
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
        QVERIFY(files);
        const QString expected = QLocale(QLocale::Chinese, QLocale::China)
                                     .toString(QFileInfo(earlier).lastModified(), QLocale::ShortFormat);
        // Column 3 of QFileSystemModel is the modification date. It is read through the proxy,
        // since that is what the list displays, and retried because the model gathers file details
        // in the background.
        QTRY_COMPARE(list->mapFromSource(files->index(earlier, 3)).data().toString(), expected);
        dialog->reject();
    }

    void savesTheShownRun()
    {
        ReportWindow window(dataDir());
        window.reload();
        // Chosen explicitly, so that the saved files can be told from those of the latest run.
        window.showRun(0);
        const QString png = m_dir.filePath(QStringLiteral("chart.png"));
        const QString csv = m_dir.filePath(QStringLiteral("tables.csv"));
        QVERIFY(window.saveChart(png));
        QVERIFY(window.saveTables(csv));
        QImage saved(png);
        QVERIFY(!saved.isNull());
        // A blank white picture would count every pixel, so at least one has to be clearly
        // different.
        QVERIFY(pixelsNear(saved, Qt::white) < saved.width() * saved.height());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("run,learner,")));
        // The commas on both sides match the learner as a whole field. The run has two courses and
        // six readings, and two matches are expected. The other learner must not appear, as only
        // the shown run is saved.
        QCOMPARE(text.count(QStringLiteral(",学员,")), 2);
        QVERIFY(!text.contains(QStringLiteral("李四")));
        // A folder that does not exist makes the save report failure through its return value.
        QVERIFY(!window.saveChart(m_dir.filePath(QStringLiteral("no-folder/chart.png"))));
    }

    void noHistoryYet()
    {
        QTemporaryDir empty;
        ReportWindow window(empty.path() + QLatin1Char('/'));
        window.openFresh();
        QCOMPARE(window.runCount(), 0);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("reportSummary"))->text(),
            QStringLiteral("还没有学习记录。"));
        // An empty image or table would be all they saved.
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("reportSaveChart"))->isEnabled());
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("reportSaveTables"))->isEnabled());
        // The call is made directly, past the disabled button: with no run to show, saving must
        // refuse by itself.
        QVERIFY(!window.saveTables(empty.filePath(QStringLiteral("t.csv"))));
        // Looking at an empty folder must not leave a history file behind.
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("history.sqlite"))));
    }
};

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
