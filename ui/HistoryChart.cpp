#include "ui/HistoryChart.h"

#include "core/TextHelpers.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QHash>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>

namespace {

// At most five steps, each a length a reader counts in (a quarter, half or
// whole minute, 2, 5 ... 30 minutes, whole hours); from half an hour on the
// labels read h:mm.
QCategoryAxis* timeAxis(qint64 durationMs)
{
    static const double steps[]
        = { 0.25, 0.5, 1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 480, 720, 1440 };
    constexpr int mostSteps = 5;
    const double minutes = std::max(0.0, double(durationMs) / 60000.0);
    const auto count = [minutes](double step) { return std::ceil(minutes / step - 1e-9); };
    double step = std::ceil(minutes / mostSteps / 1440) * 1440;
    for (const double s : steps) {
        if (count(s) <= mostSteps) {
            step = s;
            break;
        }
    }
    const bool hours = step >= 30;
    auto* axis = new QCategoryAxis;
    axis->setTitleText(hours ? QCoreApplication::translate("HistoryChart", "时间（时:分）")
                             : QCoreApplication::translate("HistoryChart", "分钟"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(0);
    const int ticks = int(std::max(1.0, count(step)));
    for (int i = 0; i <= ticks; ++i) {
        const double at = i * step;
        const int whole = int(std::lround(at));
        axis->append(hours ? QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(at),
            at);
    }
    axis->setRange(0, ticks * step);
    return axis;
}

} // namespace

namespace HistoryChart {

QChart* build(const RunSummary& run)
{
    auto* chart = new QChart;
    chart->setTitle(QCoreApplication::translate("HistoryChart", "学习进度"));
    QCategoryAxis* minutes = timeAxis(run.durationMs);
    auto* percent = new QValueAxis;
    percent->setTitleText(QCoreApplication::translate("HistoryChart", "进度 %"));
    percent->setLabelFormat(QStringLiteral("%d"));
    percent->setRange(0, 100);
    chart->addAxis(minutes, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    QHash<QString, QLineSeries*> lines;
    for (const CourseSummary& course : run.courses) {
        auto* line = new QLineSeries;
        line->setName(shownName(course.name));
        chart->addSeries(line);
        line->attachAxis(minutes);
        line->attachAxis(percent);
        lines.insert(course.name, line);
    }
    for (const HistorySample& s : run.samples) {
        if (s.progress && s.at >= 0)
            lines.value(s.course)->append(double(s.at) / 60000.0, *s.progress);
    }
    // A course that left the list was last read below 100: its line ends at 100 when it finished.
    for (const CourseSummary& course : run.courses) {
        QLineSeries* line = lines.value(course.name);
        if (course.finishedAt >= 0 && line->count() > 0 && line->points().constLast().y() < 100)
            line->append(double(course.finishedAt) / 60000.0, 100);
        // A line needs two readings; one alone is drawn as its point.
        if (line->count() == 1) {
            line->setPointsVisible(true);
            line->setMarkerSize(9);
        }
    }
    return chart;
}

QImage render(const RunSummary& run, QSize size)
{
    QChartView view(build(run));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The chart lays its axes out on the events a shown view gets.
    QCoreApplication::processEvents();
    QImage image = view.grab().toImage();
    view.hide();
    return image;
}

QByteArray png(const RunSummary& run, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    render(run, size).save(&buffer, "PNG");
    return bytes;
}

} // namespace HistoryChart
