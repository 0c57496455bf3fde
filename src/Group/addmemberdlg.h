#ifndef ADDMEMBERDLG_H
#define ADDMEMBERDLG_H

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTreeView;
class QVBoxLayout;
class SearchLineEdit;
class searchModel;

// The member picker: colleagues (and groups after showGroup()) found by the
// search box are picked and unpicked with a click; the picks are ItemKey
// texts ("Person@", "Group@" and the id). At most the limit is counted.
class addMemberDlg : public QDialog
{
    Q_OBJECT

public:
    addMemberDlg(int limit, int count, const QStringList &fixedKeys, bool emitOk,
                 bool selfSelectable, QWidget *parent = nullptr);
    ~addMemberDlg() override;

    void showGroup();

    // Picks a key as a click on its row would; false when it is refused
    // (limit reached, own account not allowed, already picked).
    bool pick(const QString &key);
    bool unpick(const QString &key);
    int count() const { return m_count; }
    QString counterText() const;

    bool m_wholeDepartments = false;
    QStringList m_newKeys;
    QStringList m_selectedKeys;

signals:
    void sgnOk();

public slots:
    void onItemClicked(const QModelIndex &index);
    void search(const QString &text);
    void rebuild(const QString &text);

protected:
    // Callers put their own fields above the picker's columns.
    QVBoxLayout *outerLayout() const { return m_outer; }

private:
    void updateCounter();
    QString keyName(const QString &key) const;

    int m_limit;
    int m_count;
    bool m_emitOk;
    bool m_selfSelectable;
    bool m_showGroups = false;
    QStringList m_fixedKeys;

    SearchLineEdit *m_search = nullptr;
    QTreeView *m_resultView = nullptr;
    searchModel *m_resultModel = nullptr;
    QListWidget *m_pickedList = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_outer = nullptr;
};

#endif // ADDMEMBERDLG_H
