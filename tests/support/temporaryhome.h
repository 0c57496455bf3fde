#ifndef TEMPORARYHOME_H
#define TEMPORARYHOME_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Home and XDG folders below root, documents in the home. Call before the
// application object exists.
inline void pointHomeAt(const QByteArray &root)
{
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qunsetenv("XDG_DOCUMENTS_DIR");
}

// Home, documents and XDG folders in a fresh folder that lives for the run,
// so the settings, saved accounts and data folder start empty and no real
// user's files are touched. Call before the application object exists.
inline QString useTemporaryHome()
{
    static QTemporaryDir home;
    pointHomeAt(QFile::encodeName(home.path()));
    return home.path();
}

#endif // TEMPORARYHOME_H
