/*
 * Returns the path from the installed chooser if there is one, otherwise from the file dialog,
 * where cancelling gives a null string.
 */
#include "sendfilechooser.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

SendFileChooser::Chooser &chooser()
{
    static SendFileChooser::Chooser instance;
    return instance;
}

} // namespace

QString SendFileChooser::choose(QWidget *parent)
{
    // An empty std::function tests false, which is how setChooser() brings the dialog back.
    if (chooser())
        return chooser()(parent);
    return QFileDialog::getOpenFileName(parent, QCoreApplication::translate("SendFileChooser", "Select File"),
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void SendFileChooser::setChooser(Chooser chooser)
{
    ::chooser() = std::move(chooser);
}
