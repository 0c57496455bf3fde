/*
 * Decides how a received file is opened and where a download is stored. open() hands a path to the
 * desktop, but first puts the question to the user when isRisky() finds that the file may run as a
 * program. downloadTarget() turns a sender's file name into a local path, either in the download
 * folder or through a save dialog. The question and the save dialog are passed in as functions,
 * with askBeforeOpening() and chooseSaveFile() here to fill those parts.
 */
#include "fileopening.h"

#include "Network/transferpaths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace FileOpening {

bool isRisky(const QString &localPath)
{
    const QFileInfo info(localPath);
    // Tested before the execute permission, which directories normally carry too: there it means
    // they may be entered.
    if (info.isDir())
        return false;
    if (info.isExecutable())
        return true;
    static const QStringList suffixes = {
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("js"), QStringLiteral("jar"), QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("command"), QStringLiteral("exe"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("com"), QStringLiteral("msi"), QStringLiteral("ps1"),
        QStringLiteral("vbs")};
    // suffix() is the part after the last dot, so "photo.png.exe" is judged as "exe"; case does
    // not count, so "SETUP.EXE" matches as well.
    if (suffixes.contains(info.suffix(), Qt::CaseInsensitive))
        return true;
    // The MIME lookup can draw on the content as well as the name, so a script without a telling
    // suffix or execute permission can still be recognised. inherits() also accepts types derived
    // from those listed.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    static const QStringList kinds = {
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-ms-dos-executable")};
    for (const QString &kind : kinds) {
        if (mime.inherits(kind))
            return true;
    }
    return false;
}

Choice askBeforeOpening(QWidget *parent, const QString &localPath)
{
    // The message view's texts serve the favourites viewer too.
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("StyleTextBrowser", "Open file"),
                    QCoreApplication::translate("StyleTextBrowser",
                                                "\"%1\" may run a program on this computer. Open it anyway?")
                        .arg(QFileInfo(localPath).fileName()),
                    QMessageBox::NoButton, parent);
    QPushButton *open =
        box.addButton(QCoreApplication::translate("StyleTextBrowser", "Open"), QMessageBox::AcceptRole);
    QPushButton *folder =
        box.addButton(QCoreApplication::translate("StyleTextBrowser", "Open directory"), QMessageBox::ActionRole);
    // Escape and closing the box open nothing at all.
    QPushButton *cancel =
        box.addButton(QCoreApplication::translate("StyleTextBrowser", "Cancel"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == open)
        return OpenTheFile;
    if (box.clickedButton() == folder)
        return OpenItsFolder;
    // Reached by Cancel, by Escape and by closing the box.
    return OpenNothing;
}

bool open(QWidget *parent, const QString &localPath, Question question)
{
    QString path = localPath;
    // The question is called only for a risky file; others open without one.
    if (isRisky(localPath)) {
        switch (question(parent, localPath)) {
        case OpenTheFile:
            break;
        case OpenItsFolder:
            path = QFileInfo(localPath).absolutePath();
            break;
        case OpenNothing:
            return false;
        }
    }
    // True only when the desktop accepted the file itself. The openUrl() call stands first so that
    // it runs in either case: after OpenItsFolder the folder is opened, yet the result is false
    // because path no longer equals localPath.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && path == localPath;
}

QString chooseSaveFile(QWidget *parent, const QString &proposed, bool folder)
{
    // Returns an empty string when the user cancels. A folder is also chosen through the save
    // dialog, which lets the user give a name that does not exist yet.
    return QFileDialog::getSaveFileName(parent, QCoreApplication::translate("StyleTextBrowser", "Save File"), proposed,
                                        QString(), nullptr,
                                        folder ? QFileDialog::ShowDirsOnly : QFileDialog::Options());
}

QString downloadTarget(QWidget *parent, const QString &fileName, bool folder, bool askWhere,
                       const QString &downloadFolder, SaveChooser choose)
{
    // Only the base name of what a sender named.
    const QString name = TransferPaths::safeFileName(fileName);
    // An empty result means that there is no target, here for want of a usable name and below when
    // the chooser returns none; callers must check for it before they start a download.
    if (name.isEmpty())
        return QString();
    // downloadFolder counts only on this branch. When the user is asked, the proposal starts in
    // the system's download location, and choose must then be callable.
    if (!askWhere)
        return TransferPaths::freePath(downloadFolder, name);
    const QString proposed =
        QStringLiteral("%1/%2").arg(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), name);
    return choose(parent, proposed, folder);
}

} // namespace FileOpening
