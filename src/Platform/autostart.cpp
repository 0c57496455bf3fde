/*
 * Turns starting at login on or off by writing or deleting desktop entry files in the user's
 * autostart folder. Writing quotes the program's path into the Exec line; removal reads that line
 * back from each entry, undoes the quoting and compares the result with the path. The two quoting
 * functions must therefore stay exact inverses, or an entry written here would no longer be found.
 * The functions that do this are static and need no instance.
 */
#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

std::unique_ptr<AutoStart> AutoStart::m_instance;

namespace {

// An Exec line quotes the path in double quotes and escapes what is special
// inside them, so a folder with spaces or quotes still starts the program.
QString quotedCommand(const QString &path)
{
    // Two layers of escaping: /opt/a$b becomes /opt/a\$b here, and /opt/a\\$b once the backslashes
    // are doubled below.
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Escapes are written doubled because the value itself is a string.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A value without a leading quote comes back whole, arguments included; from a quoted one only the
// part up to the closing quote is kept.
QString unquotedCommand(QString value)
{
    value = value.trimmed();
    if (!value.startsWith(QLatin1Char('"')))
        return value;
    // The outer layer goes first. Otherwise the loop would read \\$ as an escaped backslash and
    // leave \$ instead of $.
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    QString plain;
    for (int i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            plain += value.at(++i);
        } else if (c == QLatin1Char('"')) {
            break;
        } else {
            plain += c;
        }
    }
    return plain;
}

// The first Exec line counts, whichever group it stands in. Empty when the file cannot be opened
// or has no such line.
QString commandOf(const QString &entryFile)
{
    QFile file(entryFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("Exec=")))
            return unquotedCommand(line.mid(5));
    }
    return QString();
}

} // namespace

AutoStart *AutoStart::getInstance()
{
    if (!m_instance)
        m_instance.reset(new AutoStart);
    return m_instance.get();
}

// Pointers from getInstance() dangle after this; the next call there makes a new object.
void AutoStart::destroyInstance()
{
    m_instance.reset();
}

QString AutoStart::autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/autostart");
}

void AutoStart::setAutoStart(const QString &path, bool on)
{
    const QDir folder(autostartFolder());
    if (!on) {
        const QStringList entries = folder.entryList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QString &entry : entries) {
            const QString file = folder.filePath(entry);
            // Entries are matched by command, not by file name, so a renamed one is found too. One
            // whose command cannot be read is left alone.
            const QString command = commandOf(file);
            if (!command.isEmpty() && command.startsWith(path))
                QFile::remove(file);
        }
        return;
    }
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    const QFileInfo program(path);
    // The name comes from the program, so switching on again replaces the entry instead of adding
    // a second. QSaveFile puts the file in place only on commit, so an existing entry is never
    // left half written.
    QSaveFile file(folder.filePath(program.completeBaseName() + QLatin1String(".desktop")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << program.completeBaseName() << '\n'
        << "Exec=" << quotedCommand(path) << '\n'
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text, which must reach the file before commit puts it in place.
    out.flush();
    file.commit();
}
