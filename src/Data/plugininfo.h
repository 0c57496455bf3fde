#ifndef PLUGININFO_H
#define PLUGININFO_H

#include <QDateTime>
#include <QPixmap>
#include <QString>

// One web application of the company, as the application list names it.
struct PluginInfo
{
    int kind = 0;
    int count = 0; // unread notices
    int width = 0;
    int height = 0;
    int s12 = 0;
    int openMode = 0; // 1 the built-in web window, otherwise the system browser
    int s15 = 0;
    QPixmap icon;
    QDateTime time;
    QString windowKey;
    QString s1;
    QString name; // the key of the list
    QString s11;
    QString iconPath; // the large icon on the web server
    QString address;  // template with [webserver], [ssid], [uid], [uname], [token]
};

#endif // PLUGININFO_H
