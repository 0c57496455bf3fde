// Remembers a demo account in the client's own stores of the current HOME, so
// scripts/run opens a login window already filled in. It uses the client's
// settings code, so the stored form is always the one the client reads.
#include "Data/appsettings.h"
#include "Network/loginvalues.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: veltestseed ACCOUNT PASSWORD\n";
        return 2;
    }
    const LoginValues nobody;
    AppSettings settings(nobody);
    if (!settings.loadUserSetting()) {
        QTextStream(stderr) << "veltestseed: the saved-accounts database did not open\n";
        return 1;
    }
    settings.setUserNameAndPassword(args.at(1), args.at(2), true);
    QSettings system(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    system.setValue(QStringLiteral("currentAccount"), args.at(1));
    return 0;
}
