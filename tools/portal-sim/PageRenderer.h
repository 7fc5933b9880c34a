#pragma once

#include "PortalState.h"

#include <QString>
#include <QStringList>

// The portal's pages. Only the ids, marker texts, table layout and link texts
// matter to kovrel; the rest is there to look like a portal in the demo.
class PageRenderer {
public:
    static QString login(const QString& notice, const QString& action, const PageLook& look);
    static QString index(const UserState& user, const PageLook& look);
    static QString courses(const UserState& user, const PageLook& look);
    static QString classes(const UserState& user, const PageLook& look);
    static QString classPage(const UserState& user, int classIndex, const PageLook& look);
    static QString notice(const UserState& user, const PageLook& look);
    // frameOrigin: scheme, host and port of the frame's server; empty for the portal's own.
    static QString player(const CourseState& course, const QString& playerToken, const QString& frameOrigin);
    // heartbeatMs and questionMs: real milliseconds between heartbeats and before each question.
    static QString frame(
        const CourseState& course, const QString& playerToken, int heartbeatMs, int questionMs);
    static QString message(int status, const QString& text);

    // A JavaScript string literal that is safe inside a <script> element.
    static QString jsString(const QString& s);
    // A page fault's script at the end of the body: "alert" and "confirm" show
    // `text`, "open" opens three windows, "close" asks to close its own window.
    static QString dialogScript(const QString& kind, const QString& text);
    static QStringList dialogKinds();

private:
    static QString document(const QString& title, const QString& head, const QString& body);
    static QString loggedIn(
        const UserState& user, const PageLook& look, const QString& title, const QString& content);
    static QString classList(const UserState& user);
    static QString courseTable(
        const QString& caption, const std::vector<const CourseState*>& courses, const PageLook& look);
    static QString playLink(const CourseState& course, int row);
    static QString startLinks(const CourseState& course);
};
