#include "ui/StudyPanel.h"

#include "core/Guard.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int panelWidth = 402;
constexpr int fullHeight = 150;
constexpr int reducedHeight = 40;
// Off the page's edges and clear of its scroll bars, at its foot, where pages keep little.
constexpr int pageMargin = 24;
const QString reduceCaption = QStringLiteral("_");

QLabel* addLabel(QWidget* parent, const QString& text, const QRect& geometry, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    // As laid out, unless this desktop's fonts need more room, as far as the
    // panel's edge: a cut text is unreadable.
    const int room = parent->contentsRect().right() - geometry.left() + 1;
    const QSize hint = label->sizeHint();
    label->setGeometry(QRect(
        geometry.topLeft(), geometry.size().expandedTo(QSize(std::min(hint.width(), room), hint.height()))));
    return label;
}

// A value beside its caption: where it was laid out, or further right when the
// caption is longer in this language or font, so that the two never overlap.
QLabel* addValue(
    QWidget* parent, const QLabel* caption, const QString& text, QRect geometry, const QString& name)
{
    // A full-width colon carries its own space; a narrow one wants a space after it.
    const QFontMetrics metrics = caption->fontMetrics();
    const int gap = caption->text().endsWith(QChar(0xFF1A)) ? 0 : metrics.horizontalAdvance(QLatin1Char(' '));
    const int left
        = std::max(geometry.left(), caption->x() + metrics.horizontalAdvance(caption->text()) + gap);
    geometry.setWidth(std::max(40, geometry.right() - left + 1));
    geometry.moveLeft(left);
    return addLabel(parent, text, geometry, name);
}

void setTextColour(QLabel* label, const QColor& colour, bool bold)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

StudyPanel::StudyPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl_ts"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    setPalette(palette);
    setGeometry(2, 97, panelWidth, fullHeight);
    buildContent();
    hide();
}

void StudyPanel::buildContent()
{
    auto* title = addLabel(this, tr("自动挂机学习中..."), QRect(10, 10, 300, 22));
    setTextColour(title, Qt::red, true);

    const QLabel* modeCaption = addLabel(this, tr("当前学习模式："), QRect(10, 44, 100, 20));
    m_mode = addValue(this, modeCaption, tr("单课程学习模式 [注意：此模式下不会自动换课]"),
        QRect(108, 44, 292, 20), QStringLiteral("pnl_ts_stuMode"));
    setTextColour(m_mode, Qt::blue, true);

    const QLabel* courseCaption = addLabel(this, tr("当前课程名称："), QRect(10, 70, 100, 20));
    m_course
        = addValue(this, courseCaption, QString(), QRect(108, 70, 292, 20), QStringLiteral("pnl_ts_curKC"));

    const QLabel* minutesCaption = addLabel(this, tr("课程要求学习时间（分钟）："), QRect(10, 96, 190, 20));
    m_minutes = addValue(
        this, minutesCaption, tr("未知"), QRect(200, 96, 190, 20), QStringLiteral("pnl_ts_stutime"));

    const QLabel* secondsCaption = addLabel(this, tr("学习计时（秒）："), QRect(10, 122, 120, 20));
    m_seconds = addValue(this, secondsCaption, QStringLiteral("0"), QRect(130, 122, 260, 20),
        QStringLiteral("pnl_ts_thistime"));

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("Pnl_ts_btn"));
    m_button->setText(reduceCaption);
    m_button->setToolTip(tr("提示框最小化"));
    m_button->setGeometry(QRect(QPoint(panelWidth - 30, 6), QSize(24, 24).expandedTo(m_button->sizeHint())));
    connect(m_button, &QToolButton::clicked, this, [this] {
        Guard::run(
            QStringLiteral("Pnl_ts_btnClick"), [this] { toggleReduced(); }, this);
    });
}

void StudyPanel::setStudyShown(bool shown)
{
    setVisible(shown);
}

void StudyPanel::setModeText(const QString& text)
{
    m_mode->setText(text);
}

void StudyPanel::setCourseName(const QString& text)
{
    m_course->setText(text);
}

QString StudyPanel::courseName() const
{
    return m_course->text();
}

void StudyPanel::setSeconds(int seconds)
{
    m_secondCount = seconds;
    m_seconds->setText(QString::number(seconds));
}

int StudyPanel::seconds() const
{
    return m_secondCount;
}

void StudyPanel::setRequiredMinutes(int minutes)
{
    m_minutes->setText(minutes > 0 ? QString::number(minutes) : tr("未知"));
}

void StudyPanel::toggleReduced()
{
    m_reduced = !m_reduced;
    // A glyph in the font ("口") reads as a character, not as a button's picture.
    m_button->setText(m_reduced ? QString() : reduceCaption);
    m_button->setIcon(
        m_reduced ? style()->standardIcon(QStyle::SP_TitleBarMaxButton, nullptr, m_button) : QIcon());
    m_button->setToolTip(m_reduced ? tr("提示框最大化") : tr("提示框最小化"));
    resize(width(), m_reduced ? reducedHeight : fullHeight);
}

void StudyPanel::setPageArea(const QRect& area)
{
    m_pageArea = area;
    keepPlace();
}

void StudyPanel::setUserPlace(std::optional<QPoint> place)
{
    m_userPlace = place;
    keepPlace();
}

void StudyPanel::keepPlace()
{
    if (m_pageArea.isEmpty())
        return;
    QRect bounds = m_pageArea;
    QPoint at;
    if (m_userPlace) {
        bounds = parentWidget() ? parentWidget()->rect() : m_pageArea;
        at = m_pageArea.topLeft() + *m_userPlace;
    } else {
        at = QPoint(
            m_pageArea.right() + 1 - pageMargin - width(), m_pageArea.bottom() + 1 - pageMargin - fullHeight);
    }
    // Inside as far as it fits; where it cannot, its title strip and button stay in sight.
    at.setX(std::max(bounds.left(), std::min(at.x(), bounds.right() + 1 - width())));
    at.setY(std::max(bounds.top(), std::min(at.y(), bounds.bottom() + 1 - fullHeight)));
    move(at);
}

// Any button drags, as in the panel's original; presses on the labels reach
// here too, with the position already mapped into the panel.
void StudyPanel::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    m_dragged = false;
    m_grabPoint = event->position().toPoint();
    event->accept();
}

void StudyPanel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging)
        return;
    const QPoint pointer = event->position().toPoint();
    if (pointer == m_grabPoint)
        return;
    m_dragged = true;
    Guard::run(
        QStringLiteral("pnl_tsMouseMove"), [this, pointer] { move(pos() + pointer - m_grabPoint); }, this);
}

void StudyPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool dropped = m_dragging && m_dragged;
    m_dragging = false;
    m_dragged = false;
    if (!dropped)
        return;
    m_userPlace = pos() - m_pageArea.topLeft();
    emit placed(*m_userPlace);
}
