#ifndef PROFILESERVICES_H
#define PROFILESERVICES_H

#include <QString>

#include <functional>

class DataManager;

// What the profile views and the change-picture dialog work with: the
// directory (records, rules, the command connection, the web API through its
// web applications) and the way to a person's conversation for "Start
// Session". Their owner hands them in; tests their own.
struct ProfileServices
{
    // Lives as long as the application object, longer than any view.
    DataManager &directory;
    // Opens the conversation with a person; empty where there is none.
    std::function<void(const QString &userId)> startChat;
};

#endif // PROFILESERVICES_H
