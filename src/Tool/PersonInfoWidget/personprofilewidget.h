#ifndef PERSONPROFILEWIDGET_H
#define PERSONPROFILEWIDGET_H

#include "Tool/qbasedialog.h"
#include "profileform.h"
#include "profileservices.h"

#include <QMetaObject>
#include <QPointer>
#include <QVector>

class CalendarEdit;
class PersonData;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class UserPixmapButton;

// A colleague's profile as the directory tabs show it beside their list,
// following the user's shared record. Another person's pane offers "Start
// Session"; the own one "Edit", which turns the fields the role rules allow
// into a form whose "Save" sends the profile as two changes (206), and a
// picture change.
class PersonProfileWidget : public QBaseDialog
{
    Q_OBJECT

public:
    static constexpr int AvatarSide = 65;
    static constexpr int EditedSignatureHeight = 60;

    PersonProfileWidget(QWidget *parent, const ProfileServices &services);
    ~PersonProfileWidget() override;


    void setCurrentPersonProfileWidget(const QString &userId);
    QString currentUserId() const { return m_userId; }
    bool isSelf() const { return m_isSelf; }
    bool isEditing() const;
    // The seven pairs a save sends, as "KEY=value" joined by ';'.
    QString getCurrentPersonProfile() const;

    void on_btn_startSession_clicked();
    void on_btn_edit_clicked();
    void on_btn_cancel_clicked();
    void on_btn_save_clicked();
    void on_btn_pixmap_clicked();

private:
    void buildForm();
    void addConnections();
    void onUserDataChanged(const QVector<int> &roles);
    void on_enableSaveBtn();
    void onSignatureEditChange();
    void setInfoEditable(bool editable);
    void setFrameVisible(bool visible);
    void setSignature(const QString &text);
    void showPicture(const PersonData *record);
    void clearFields();
    void setViewButtons();
    ProfileForm::Fields fields() const;
    int rights() const;


    ProfileServices m_services;
    QString m_userId;
    bool m_isSelf = false;
    bool m_trimming = false;
    // The pane is writing the signature itself: a long one is cut at its end.
    bool m_settingSignature = false;
    QMetaObject::Connection m_recordConnection;

    UserPixmapButton *m_pixmapButton = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_departmentLabel = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QComboBox *m_genderBox = nullptr;
    CalendarEdit *m_birthEdit = nullptr;
    QLineEdit *m_jobEdit = nullptr;
    QTextEdit *m_signatureEdit = nullptr;
    QLabel *m_signatureLeft = nullptr; // what the signature may still take, while edited
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_mobileEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    QLineEdit *m_roomEdit = nullptr;
    QPushButton *m_startSessionButton = nullptr;
};

#endif // PERSONPROFILEWIDGET_H
