#ifndef PAGESERVICES_H
#define PAGESERVICES_H

#include <QString>

#include <functional>

class QObject;
class QWidget;
class ToolHost;

// What the pages ask of the widget side beyond their own conversation.
class PageServices
{
public:
    virtual ~PageServices() = default;

    // The main panel, over which boxes and log windows open; null before the
    // first login.
    virtual QWidget *mainWindow() const = 0;
    // The services of the windows the pages and views open: the settings,
    // the profile, the picture viewer and the password check.
    virtual ToolHost &tools() const = 0;
    // Adds the person to a contact category, asking for the invitation text
    // where the server wants one.
    virtual void addContact(const QString &userId, const QString &categoryId, QWidget *parent) = 0;
    // Calls done after each screenshot of the hot key, while receiver lives.
    virtual void onGrabFinished(QObject *receiver, const std::function<void()> &done) = 0;
};

#endif // PAGESERVICES_H
