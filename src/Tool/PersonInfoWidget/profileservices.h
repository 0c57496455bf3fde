#ifndef PROFILESERVICES_H
#define PROFILESERVICES_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProfile)

class ChatManager;
class DataManager;

// What the profile views and the change-picture dialog work with: the
// directory (records, rules, the command connection, the web API through its
// web applications) and the chat engine for "Start Session". Tests hand in
// their own; the program's views take the application's.
struct ProfileServices
{
    // Both live as long as the application object, longer than any view.
    DataManager *directory = nullptr;
    ChatManager *chat = nullptr;

    static ProfileServices fromApplication();
};

#endif // PROFILESERVICES_H
