#ifndef PERSONPROFILEWIDGET_H
#define PERSONPROFILEWIDGET_H

#include <QMetaObject>
#include <QWidget>

class QFormLayout;
class QLabel;
class UserPixmapButton;

// A colleague's profile as the directory tabs show it beside their list:
// avatar, name, department and contact fields, following the user's record.
class PersonProfileWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PersonProfileWidget(QWidget *parent = nullptr);

    void setCurrentPersonProfileWidget(const QString &userId);
    QString currentUserId() const { return m_userId; }
    QString shownName() const;

private:
    void showRecord();

    QString m_userId;
    QMetaObject::Connection m_recordConnection;
    UserPixmapButton *m_avatar = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_departmentLabel = nullptr;
    QLabel *m_positionLabel = nullptr;
    QLabel *m_mobileLabel = nullptr;
    QLabel *m_telLabel = nullptr;
    QLabel *m_emailLabel = nullptr;
};

#endif // PERSONPROFILEWIDGET_H
