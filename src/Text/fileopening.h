#ifndef FILEOPENING_H
#define FILEOPENING_H

#include <QString>

class QWidget;

// Opening a received file with the desktop, as the message view and the
// favourites viewer both do: a file that could run something is asked about
// first.
namespace FileOpening {

// The answers to the question before a risky file is opened.
enum Choice { OpenTheFile, OpenItsFolder, OpenNothing };
using Question = Choice (*)(QWidget *parent, const QString &localPath);

// Whether opening the file could run something (a program, script or
// desktop entry).
bool isRisky(const QString &localPath);
// The question's box.
Choice askBeforeOpening(QWidget *parent, const QString &localPath);
// Opens the file, or what question answers when it is risky; true when the
// file itself opened.
bool open(QWidget *parent, const QString &localPath, Question question);
// The "Save File" dialog of a download.
QString chooseSaveFile(QWidget *parent, const QString &proposed, bool folder);
using SaveChooser = QString (*)(QWidget *parent, const QString &proposed, bool folder);
// Where a download link saves what a sender named fileName: its base name's
// first free path in downloadFolder, or, for "Download as", where the user
// chose in choose's dialog, proposed in the system's download folder. Empty
// when the user cancelled or the name leaves no base name.
QString downloadTarget(QWidget *parent, const QString &fileName, bool folder, bool askWhere,
                       const QString &downloadFolder, SaveChooser choose);

} // namespace FileOpening

#endif // FILEOPENING_H
