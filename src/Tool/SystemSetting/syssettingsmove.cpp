// Moving the user's data folder: checks of the chosen folder, then the copy
// with every local file closed and the server's packets held, then the
// switch to the new folder or the way back to the old one.

#include "syssettingsdialog.h"

#include "copydatadialog.h"
#include "Network/loginvalues.h"
#include "Tool/toolhost.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Tool/qbasemessagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The folder's real path where it exists, else its clean absolute path.
QString realPath(const QString &path)
{
    // canonicalFilePath() resolves links and dots but gives an empty string for a path that does
    // not exist, and a target still to be created is such a path.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The slash is added before the prefix test so that a sibling does not match: "/data/ab" starts
// with "/data/a" but not with "/data/a/". A root such as "/" already ends in one.
bool within(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

} // namespace

void SysSettingsDialog::moveDataFolder(const QString &target)
{
    AppSettings *settings = &m_settings;
    const QString source = realPath(settings->dataPath());
    const QString destination = realPath(target);
    // Equal paths count as within, so choosing the present folder is refused here too.
    if (within(destination, source) || within(source, destination)) {
        QBaseMessageBox::tell(this, tr("The data folder cannot move into itself, into a folder inside it or into "
                                       "a folder that holds it."), QBaseMessageBox::warn, tr("Error"));
        m_dataPath->setText(settings->dataPath());
        return;
    }
    // Runs at once or later as the answer to the question below, hence the target captured by
    // value.
    const auto start = [this, target] {
        AppSettings *settings = &m_settings;
        DataManager *directory = m_host.dataManager();
        // Packets are held before the database closes and let go after the attempt to reopen it.
        m_host.holdPackets(true);
        directory->closeDatabase();
        settings->closeUserSetting();
        auto *copy = new CopyDataDialog(QDir::toNativeSeparators(settings->dataPath()),
                                        QDir::toNativeSeparators(target), this);
        copy->setAttribute(Qt::WA_DeleteOnClose);
        copy->setWindowModality(Qt::ApplicationModal);
        connect(copy, &QDialog::finished, this, [this, target](int result) {
            AppSettings *settings = &m_settings;
            // Without acceptance the data path is left alone, so the reopening below goes back to
            // the old folder.
            if (result == QDialog::Accepted) {
                settings->setDataStorgePath(target);
            } else {
                QBaseMessageBox::tell(this, tr("Failed to migrate data"), QBaseMessageBox::warn, tr("Error"));
            }
            // The database is tried only once the user settings have loaded; if either fails, the
            // program quits.
            const bool reopened = settings->loadUserSetting() && m_host.dataManager()->reOpenDatabase();
            m_host.holdPackets(false);
            m_dataPath->setText(settings->dataPath());
            if (!reopened)
                QCoreApplication::quit();
        });
        copy->open();
    };
    // Hidden files count as content; a missing or empty folder needs no question.
    if (QDir(target).exists() && !QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QBaseMessageBox::ask(this, tr("The folder %1 already holds files, and those of the same name will be "
                                      "replaced. Move the data there anyway?").arg(QDir::toNativeSeparators(target)),
                             QBaseMessageBox::question, this, start);
        return;
    }
    start();
}
