#ifndef WORKSTATIONSUPPORT_H
#define WORKSTATIONSUPPORT_H

#include <QString>

class ChatManager;
class CommonSocket;
class DataManager;
class DefaultPicWidget;
class PanelHost;
class PersonProfileWidget;
class QModelIndex;
class QPainter;
class QStackedWidget;
class QTreeView;
class QWidget;

// What the main panel and its tree tabs share.
namespace WorkstationSupport {

// The look and behaviour every directory tree of the panel has.
void setUpTreeView(QTreeView *view);
// Lets the view fill the whole page, edge to edge.
void fillWithView(QWidget *page, QWidget *view);
// Opens the top-level rows that have children.
void expandTopLevel(QTreeView *view);
// The first row of the first top-level row with children, else the first row.
void selectFirstLeaf(QTreeView *view);

// Brings the detail placeholder forward, made on first use.
void showPlaceholder(QStackedWidget *detail, DefaultPicWidget *&placeholder);
// Brings a person's profile forward, made on first use, and asks the server
// for the person's current details.
void showProfile(PanelHost &host, QStackedWidget *detail, PersonProfileWidget *&profile, const QString &userId);

// Asks for a file and sends it to the person on the row; other rows are ignored.
void sendFileToPerson(ChatManager &chat, QWidget *parent, const QModelIndex &index);

// Asks the server to add a known person to the online-reminder list, or to
// take them off it; the list itself changes when the server confirms.
void toggleOnlineReminder(const PanelHost &host, const QString &userId);


} // namespace WorkstationSupport

#endif // WORKSTATIONSUPPORT_H
