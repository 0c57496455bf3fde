// The saved accounts of the login window: names, and passwords only while
// the user asked for them to be saved, enciphered on the disk.
#include "appsettings.h"

#include "Network/cdataencrypt.h"
#include "Network/loginvalues.h"

// Base64 of the AES-256 ECB cipher text; an empty password stays empty.
QString AppSettings::encipherPassword(const QString &password) const
{
    if (password.isEmpty())
        return QString();
    const QByteArray cipher = CDataEncrypt::encrypt(password.toUtf8(), savedPasswordKey().toUtf8(),
                                                    CDataEncrypt::Aes256);
    return QString::fromLatin1(cipher.toBase64());
}

QString AppSettings::decipherPassword(const QString &stored) const
{
    if (stored.isEmpty())
        return QString();
    const QByteArray cipher = QByteArray::fromBase64(stored.toLatin1());
    return QString::fromUtf8(
        CDataEncrypt::decrypt(cipher, savedPasswordKey().toUtf8(), CDataEncrypt::Aes256));
}

void AppSettings::loadSavedAccounts()
{
    // The table folds ASCII case only; older files may hold names that differ
    // in other letters' case. They are one account: the first row wins.
    QStringList duplicates;
    for (const UserSettingStore::Row &row : m_accounts.rows()) {
        if (findSavedAccount(row.name) >= 0) {
            duplicates.append(row.name);
            continue;
        }
        m_savedAccounts.append(SavedAccount { row.name, decipherPassword(row.password), row.savePassword });
    }
    m_accounts.removeSpelled(duplicates);
}

int AppSettings::findSavedAccount(const QString &name) const
{
    for (int i = 0; i < m_savedAccounts.size(); ++i) {
        if (m_savedAccounts.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int AppSettings::findCurrentUser() const
{
    const QString &displayName = m_loginValues.displayName;
    const QString &accountKey = m_loginValues.accountKey;
    const QString &userId = m_loginValues.userId;
    for (int i = 0; i < m_savedAccounts.size(); ++i) {
        const QString &name = m_savedAccounts.at(i).name;
        if (name.isEmpty())
            continue;
        if (name == displayName || name == accountKey || name == userId)
            return i;
    }
    return -1;
}

SavedAccount AppSettings::getCurrentUserInfo() const
{
    const int index = findCurrentUser();
    return index >= 0 ? m_savedAccounts.at(index) : SavedAccount();
}

void AppSettings::setUserNameAndPassword(const QString &name, const QString &password,
                                         bool savePassword)
{
    // The password stays in memory for relogin but reaches the disk only
    // while the user asked for it to be saved.
    const UserSettingStore::Row row { name, savePassword ? encipherPassword(password) : QString(), savePassword };
    const int index = findSavedAccount(name);

    if (index >= 0) {
        SavedAccount &account = m_savedAccounts[index];
        // Addressed by the spelling in the row, which the newest spelling replaces.
        changed(m_accounts.replace(account.name, row));
        account.name = name;
        account.password = password;
        account.savePassword = savePassword;
        return;
    }

    changed(m_accounts.add(row));
    m_savedAccounts.append(SavedAccount { name, password, savePassword });
}

void AppSettings::updateSavePasswordState(bool savePassword)
{
    const int index = findCurrentUser();
    if (index < 0)
        return;
    SavedAccount &account = m_savedAccounts[index];
    account.savePassword = savePassword;
    changed(m_accounts.setPassword(account.name, savePassword ? encipherPassword(account.password) : QString(),
                                  savePassword));
}

void AppSettings::updateCurrentUserPassword(const QString &password)
{
    const int index = findCurrentUser();
    if (index < 0)
        return;
    SavedAccount &account = m_savedAccounts[index];
    account.password = password;
    changed(m_accounts.setPassword(account.name, account.savePassword ? encipherPassword(password) : QString()));
}

void AppSettings::removeUserInfo(const QString &name)
{
    QString storedName = name;
    const int index = findSavedAccount(name);
    if (index >= 0)
        storedName = m_savedAccounts.takeAt(index).name;
    changed(m_accounts.remove(name, storedName));
}

void AppSettings::closeUserSetting()
{
    m_accounts.close();
}
