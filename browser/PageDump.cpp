#include "browser/PageDump.h"

#include "browser/PageDumpLines.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Guard.h"

#include <QCoroSignal>
#include <QDate>
#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>

namespace {

constexpr int DeepestLevel = 3;

// Any failure reading a frame becomes that frame's error block.
template <typename T> T present(std::optional<T> value)
{
    if (!value)
        throw PageError("the frame has no readable document");
    return *value;
}

QString withTxtSuffix(const QString& fileName)
{
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".txt") : fileName;
}

void writeDump(const QObject* from, const QString& fileName, const PageDumpLines& lines)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.fileBytes()) < 0 || !file.commit())
        AppLog::instance().note(
            from, QStringLiteral("page analysis not written to %1: %2").arg(fileName, file.errorString()));
}

void noteNoDocument(const QObject* from)
{
    AppLog::instance().note(from, QStringLiteral("page analysis: the active tab shows no document"));
}

void noteFrameError(const QObject* from, const FramePath& path, const std::exception& e)
{
    QStringList indexes;
    for (int i : path)
        indexes << QString::number(i);
    AppLog::instance().note(from,
        QStringLiteral("page analysis: frame %1: %2")
            .arg(indexes.join(QLatin1Char('.')), QString::fromUtf8(e.what())));
}

// Built outside the coroutines: g++ 12 cannot keep an initializer list alive across co_await.
FramePath childPath(FramePath path, int index)
{
    path.append(index);
    return path;
}

QFileDialog* saveDialog(QWidget* owner, const QString& proposed)
{
    auto* dialog = new QFileDialog(owner, QString(), proposed, QStringLiteral("txt (*.txt)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(proposed);
    return dialog;
}

} // namespace

PageDump::PageDump(TabHost& tabs, PageBridge& page, QWidget* dialogOwner, QObject* parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_page(page)
    , m_dialogOwner(dialogOwner)
{
}

void PageDump::start()
{
    Guard::detach(dumpActiveTab(), QStringLiteral("btn_wyfxClick"), this);
}

QString PageDump::proposedFileName()
{
    QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // Short date formats often use "/", which would make the name a path.
    for (QChar& c : date) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            c = QLatin1Char('-');
    }
    return QStringLiteral("分析网页") + date;
}

QCoro::Task<> PageDump::dumpActiveTab()
{
    const std::optional<PageDumpLines> lines = co_await read(m_tabs.currentIndex());
    if (!lines) {
        noteNoDocument(this);
        co_return;
    }
    const QString fileName = co_await chooseFileName();
    if (!fileName.isEmpty())
        writeDump(this, withTxtSuffix(fileName), *lines);
}

QCoro::Task<std::optional<PageDumpLines>> PageDump::read(int tab)
{
    const std::optional<QString> source = co_await m_page.pageSource(tab);
    if (!source)
        co_return std::nullopt;
    const QString text = (co_await m_page.documentText(tab)).value_or(QString());
    // Counted by the frames collection, reached by embedded object: where an
    // object stands before a frame the two disagree, and the frame's guard says so.
    const int count = (co_await m_page.frameCount(tab)).value_or(0);
    PageDumpLines lines;
    lines.addTitleBlock(PageDumpLines::textTitle({}));
    lines.add(text);
    lines.addTitleBlock(PageDumpLines::sourceTitle({}));
    lines.add(*source);
    lines.addCountBlock(PageDumpLines::countLine({}, count));
    for (int i = 0; i < count; ++i) {
        const FramePath child = childPath({}, i);
        co_await readFrame(tab, child, &lines);
    }
    co_return lines;
}

QCoro::Task<> PageDump::readFrame(int tab, FramePath path, PageDumpLines* lines)
{
    try {
        // The title first: a frame that fails to be read still shows which one it was.
        lines->addTitleBlock(PageDumpLines::textTitle(path));
        lines->add(present(co_await m_page.pageText(tab, path)));
        const QString html = present(co_await m_page.bodyHtml(tab, path));
        lines->addTitleBlock(PageDumpLines::sourceTitle(path));
        lines->add(html);
        if (path.size() >= DeepestLevel)
            co_return;
        const int count = present(co_await m_page.frameCount(tab, path));
        lines->addCountBlock(PageDumpLines::countLine(path, count));
        for (int k = 0; k < count; ++k)
            co_await readFrame(tab, childPath(path, k), lines);
    } catch (const std::exception& e) {
        noteFrameError(this, path, e);
        lines->addErrorBlock(PageDumpLines::errorLine(path));
    }
}

QCoro::Task<QString> PageDump::chooseFileName()
{
    const QString proposed = proposedFileName();
    if (m_chooser)
        co_return m_chooser(proposed);
    QPointer<QFileDialog> dialog = saveDialog(m_dialogOwner, proposed);
    dialog->open();
    co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return QString();
    const QStringList chosen
        = dialog->result() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return chosen.value(0);
}
