#ifndef COMPANYDOCUMENTS_H
#define COMPANYDOCUMENTS_H

#include "company.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

// The XML documents the messaging server sends, written from the company as
// the client reads them: numbered "s"/"n" attributes, UTF-8, no declaration.
class CompanyDocuments
{
public:
    // 815 body in mode 1: the whole organisation tree under "ao".
    static QByteArray organisation(const Company &company);
    // 816 body: every person's directory entry.
    static QByteArray userList(const Company &company);
    // 205 body: the requested profile fields ("JOB,OPHONE,...") of one person.
    static QByteArray profile(const Company::Person &person, const QStringList &fields);
    // 500 body: the account's contact categories and contacts.
    static QByteArray contacts(const Company::Account &account);
    // 400 body: the groups the user belongs to.
    static QByteArray groupList(const Company &company, const QString &userId);
    // 416 body: the members of a group.
    static QByteArray memberList(const Company::Group &group);
    // 817 body: presence of the given users; live terminals (of logged-in
    // accounts) win over the company's own. Unknown ids are left out.
    static QByteArray presence(const Company &company, const QStringList &userIds,
                               const QHash<QString, QList<Company::Terminal>> &live);
    // 259 body: the web applications.
    static QByteArray webApps(const Company &company);
    // 261 body: the account's custom emoticons.
    static QByteArray faces(const Company::Account &account);
};

#endif // COMPANYDOCUMENTS_H
