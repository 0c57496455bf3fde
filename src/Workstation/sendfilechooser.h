#ifndef SENDFILECHOOSER_H
#define SENDFILECHOOSER_H

#include <QString>

#include <functional>

class QWidget;

// Asks which file to send to a colleague from the directory tabs: the file
// dialog at the documents folder, or what a test put in its place.
class SendFileChooser
{
public:
    static QString choose(QWidget *parent);

    using Chooser = std::function<QString(QWidget *parent)>;
    // An empty chooser restores the dialog.
    static void setChooser(Chooser chooser);
};

#endif // SENDFILECHOOSER_H
