#ifndef PROFILEREADER_H
#define PROFILEREADER_H

#include <QString>

class DataManager;
class Packet;
class QDomElement;

// Reads the user-list (816), profile (205) and profile-change (206, 807)
// documents into the person records and the vel_User rows, hiding the
// contact fields the role rules do not let the user view.
class ProfileReader
{
public:
    explicit ProfileReader(DataManager *manager);

    void readUserList(const QDomElement &root);
    void readProfile(const QDomElement &root, const QString &id);
    // The profile items of 206 and 807; only 206 hides fields, only 807
    // carries a picture.
    void applyItems(Packet *packet, bool viewRule, bool withPicture);

    // "yyyy-MM-dd 00:00:00" of a birthday given in microseconds.
    static QString birthdayText(const QString &microseconds);

private:
    bool isOwnUser(const QString &userId) const;
    // The value stored for a contact field of another user: hidden when the
    // role rules say so.
    QString viewed(const QString &userId, int flag, const QString &value) const;
    // The field bit a profile item key stands for, 0 for none; value turns
    // into what is stored (contact fields through the role rules when asked).
    int profileField(const QString &userId, const QString &key, QString &value, bool viewRule) const;

    DataManager *m_manager;
};

#endif // PROFILEREADER_H
