#ifndef SEARCHMANAGER_H
#define SEARCHMANAGER_H

#include <QObject>
#include <QString>
#include <QStringList>

class DepNode;
class GroupRegistry;
class OrgDepNode;

// The searches behind the search box. Each adds its hits under a category
// node, with nodes of the category's model; the caller resets the model.
class SearchManager : public QObject
{
    Q_OBJECT

public:
    // Colleagues of the local user table whose name, spellings, mobile or
    // telephone number contain the text; at most 100, none twice.
    static void searchOrgPerson(const QString &text, DepNode *category, QStringList &foundIds);
    // Departments below the department whose name or spellings contain the
    // text, depth first.
    static void searchDep(const QString &text, OrgDepNode *department, DepNode *category);
    // Groups and discussions whose name or spellings contain the text.
    static void searchGroup(GroupRegistry &groups, const QString &text, DepNode *category);
    // The same colleague match over the member nodes of one department.
    static void searchPerson(const QString &text, DepNode *department, DepNode *category,
                             QStringList &foundIds);

    static constexpr int MaxPersons = 100;
};

#endif // SEARCHMANAGER_H
