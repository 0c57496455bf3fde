#ifndef AUTOSTART_H
#define AUTOSTART_H

#include <QString>

#include <memory>

// Starts a program when the user logs in to the desktop, through an XDG
// autostart entry in the user's configuration folder.
class AutoStart
{
public:
    static AutoStart *getInstance();
    static void destroyInstance();

    // On: writes the entry "<program name>.desktop" that runs path. Off:
    // removes every entry whose command begins with path.
    static void setAutoStart(const QString &path, bool on);

    // The folder the desktop reads the entries from.
    static QString autostartFolder();

private:
    friend struct std::default_delete<AutoStart>;
    AutoStart() = default;
    ~AutoStart() = default;

    static std::unique_ptr<AutoStart> m_instance;
};

#endif // AUTOSTART_H
