#ifndef PERSONALINFOWIDGET_H
#define PERSONALINFOWIDGET_H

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
class QToolButton;
class ToolHost;
class UserPixmapButton;

// The single, frameless "Personal information" window of one user's profile,
// following the user's shared record. For the own profile "Edit" opens the
// fields the role rules allow; "Save" sends them as two changes (206).
class PersonalInfoWidget : public QBaseDialog
{
    Q_OBJECT

public:
    static constexpr int FieldLimit = 50;
    // The signature field: wide and one line high to read, two lines to edit
    // (narrower when the labels leave less room).
    static constexpr int NoteViewWidth = 315;
    static constexpr int NoteViewHeight = 25;
    static constexpr int NoteEditWidth = 256;
    static constexpr int NoteEditHeight = 50;

    // Makes the window on first use (with that parent, on host's
    // directory), loads the user and shows it.
    static void showPersonInfoWidgetById(const QString &userId, const ToolHost &host, QWidget *parent);
    static void destroy();

    PersonalInfoWidget(QWidget *parent, const ProfileServices &services);
    ~PersonalInfoWidget() override;

    void initUserInfo(const QString &userId);
    QString currentUserId() const { return m_userId; }
    bool isSelf() const { return m_isSelf; }
    void SetWidgetsAttributes(bool edit);
    QString getCurrentPersonProfile() const;
    // The profile text as of the last showing or save.
    QString profileText() const { return m_profileText; }
    void checkModifiedAble();

    void on_btn_EditInfo_clicked();
    void on_btn_ChangHeadPic_clicked();
    void on_btn_SaveEdit_clicked();
    void on_btn_CancelEdit_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    // The steps of the form, from the top: the picture and name, the bar
    // with its buttons, the fields.
    QFrame *buildHeader();
    QFrame *buildBar();
    QFrame *buildBody();
    void addConnections();
    void on_enableSaveBtn();
    void onTextEditChange();
    void onDataChanged(const QVector<int> &roles);
    void setNote(const QString &note);
    void fitNote();
    void clearFields();
    ProfileForm::Fields fields() const;
    int rights() const;

    static QPointer<PersonalInfoWidget> m_currentWidget;

    ProfileServices m_services;
    QString m_userId;
    bool m_isSelf = false;
    bool m_signatureEditable = true;
    bool m_trimming = false;
    bool m_settingNote = false;
    bool m_noteEditing = false;
    int m_noteViewWidth = NoteViewWidth;
    bool m_dragging = false;
    QPoint m_dragPos;
    QString m_profileText;
    QMetaObject::Connection m_recordConnection;

    UserPixmapButton *m_pictureButton = nullptr;
    QLineEdit *m_headerName = nullptr;
    QLineEdit *m_headerDepartment = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_sexBox = nullptr;
    CalendarEdit *m_birthEdit = nullptr;
    QLineEdit *m_jobEdit = nullptr;
    QTextEdit *m_noteEdit = nullptr;
    QLabel *m_noteLeft = nullptr; // what the signature may still take, while edited
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_mobileEdit = nullptr;
    QLineEdit *m_roomEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
};

#endif // PERSONALINFOWIDGET_H
