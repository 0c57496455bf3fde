#ifndef RECENTTABSCREEN_H
#define RECENTTABSCREEN_H

#include "Data/conversationscreen.h"

#include <QObject>
#include <QPointer>

class RecentManager;
class tabWidget_Recent;

// The conversations tab as the screen the conversation list asks: registered
// with the list while the tab lives.
class RecentTabScreen : public QObject, public ConversationScreen
{
    Q_OBJECT

public:
    RecentTabScreen(tabWidget_Recent *tab, RecentManager &recent);
    ~RecentTabScreen() override;

    // Shown: the conversation is the tab's current page, the user opened it
    // and it is in sight (BaseChatWidget::isInSight): its messages are read
    // as they come.
    bool isShown(Conversation::Kind kind, const QString &id) const override;
    bool isCurrent(Conversation::Kind kind, const QString &id) const override;

private:
    tabWidget_Recent *m_tab;
    // The list may go first when the directory closes before the panel.
    QPointer<RecentManager> m_recent;
};

#endif // RECENTTABSCREEN_H
