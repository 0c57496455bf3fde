#ifndef RECENTTABSCREEN_H
#define RECENTTABSCREEN_H

#include "Data/conversationscreen.h"

#include <QObject>

class tabWidget_Recent;

// The conversations tab as the screen the conversation list asks: registered
// while the tab lives.
class RecentTabScreen : public QObject, public ConversationScreen
{
    Q_OBJECT

public:
    explicit RecentTabScreen(tabWidget_Recent *tab);
    ~RecentTabScreen() override;

    // Shown: the tab and its main panel are on screen, not minimised, and the
    // conversation is the tab's current page.
    bool isShown(Conversation::Kind kind, const QString &id) const override;

private:
    tabWidget_Recent *m_tab;
};

#endif // RECENTTABSCREEN_H
