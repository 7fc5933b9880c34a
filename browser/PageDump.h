#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "browser/PageBridge.h"

class PageDumpLines;
class TabHost;
class QWidget;

// The page analysis command behind `btn_wyfx`: the text and markup of the
// active tab's page and of its frames down to three levels, written to a
// text file the user names. Everything is read before the save dialog opens.
class PageDump : public QObject {
    Q_OBJECT
public:
    // The save dialog opens over `dialogOwner`.
    PageDump(TabHost& tabs, PageBridge& page, QWidget* dialogOwner, QObject* parent = nullptr);

    // Test and headless seam: gives the file name instead of the save dialog
    // (proposed name in, chosen name out; empty means cancelled).
    using FileNameChooser = std::function<QString(const QString& proposed)>;
    void setFileNameChooser(FileNameChooser chooser) { m_chooser = std::move(chooser); }

    // The command as a button starts it: runs on its own, errors go to the log.
    void start();
    // The whole command.
    QCoro::Task<> dumpActiveTab();

    // "分析网页" + today's date in the short format, safe as a file name.
    static QString proposedFileName();

    // The dump of one tab; nullopt when it shows no document.
    QCoro::Task<std::optional<PageDumpLines>> read(int tab);

private:
    QCoro::Task<> readFrame(int tab, FramePath path, PageDumpLines* lines);
    QCoro::Task<QString> chooseFileName();

    TabHost& m_tabs;
    PageBridge& m_page;
    QPointer<QWidget> m_dialogOwner;
    FileNameChooser m_chooser;
};
