/*
 * Builds and runs a frameless profile window that switches between reading and editing.
 * initUserInfo() looks the user up in the directory, fills the form and follows the record's
 * dataChanged signal, so later changes reach the open window through onDataChanged().
 * SetWidgetsAttributes() turns the same widgets into plain text or input fields by the rights it
 * finds at that moment; it relies on m_isSelf, which checkModifiedAble() has to set first. Saving
 * goes through the shared ProfileForm helpers, which get the widgets from fields(). Filling a
 * field from code raises the same signals as typing, so a flag marks signature text that the code
 * sets itself.
 */
#include "personalinfowidget.h"

#include "calendaredit.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/plaineditaccessible.h"
#include "Tool/toolhost.h"
#include "Tool/userpixmapbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// The window deletes itself when closed and QPointer then turns null, so the next request builds a
// new window instead of using a dangling pointer.
QPointer<PersonalInfoWidget> PersonalInfoWidget::m_currentWidget;

namespace {

// Serves as a placeholder and, in the name field, also as real text: clearFields() writes it there
// but empties the other line edits.
const QString Missing = QStringLiteral("N/A");

// The size is fixed so that the grid keeps its shape when frames are turned on and off. The field
// is left writable here, so SetWidgetsAttributes() has to run before the window is shown;
// initUserInfo() sees to that.
QLineEdit *bodyField(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedSize(130, 25);
    edit->setPlaceholderText(Missing);
    edit->setFrame(false);
    return edit;
}

QLineEdit *headerField(const char *name, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit{color:black;background:transparent;}"));
    edit->setPlaceholderText(placeholder);
    // These fields have no label that could be read out, so the placeholder doubles as their name.
    edit->setAccessibleName(placeholder);
    // Presses go through to the window, which drags.
    edit->setAttribute(Qt::WA_TransparentForMouseEvents);
    return edit;
}

} // namespace

// Registers the object in m_currentWidget, on which showPersonInfoWidgetById() relies right after
// the construction. The order matters: buildBody() derives field widths from width(), so the fixed
// size comes before buildForm(), and addConnections() needs the widgets made there.
PersonalInfoWidget::PersonalInfoWidget(QWidget *parent, const ProfileServices &services)
    : QBaseDialog(parent)
    , m_services(services)
{
    m_currentWidget = this;
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Personal information"));
    setFixedSize(410, 460);
    buildForm();
    addConnections();
    move(centredOnPrimaryScreen(size()));
}

PersonalInfoWidget::~PersonalInfoWidget() = default;

void PersonalInfoWidget::showPersonInfoWidgetById(const QString &userId, const ToolHost &host, QWidget *parent)
{
    // The new object needs no variable here, as its constructor has stored it in m_currentWidget.
    // An open window is reused; the given parent and host then have no effect.
    if (!m_currentWidget)
        new PersonalInfoWidget(parent, ProfileServices{*host.dataManager(), {}});
    // Loading comes before showing because showEvent() takes its snapshot of the profile text from
    // the filled fields.
    m_currentWidget->initUserInfo(userId);
    m_currentWidget->show();
    m_currentWidget->raise();
}

void PersonalInfoWidget::destroy()
{
    // Deleting null does nothing, so this may be called with no window open.
    delete m_currentWidget.data();
}

// Stacks the three frames without gaps. Header and bar are 104 and 30 pixels high, so in the
// window of 460 the body gets the remaining 326.
void PersonalInfoWidget::buildForm()
{
    setObjectName(QStringLiteral("PersonalInfoWidget"));
    QFrame *header = buildHeader();
    QFrame *bar = buildBar();
    QFrame *body = buildBody();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(bar);
    column->addWidget(body, 1);

    // The cross is placed by hand over the header, outside the layout. It has to be created after
    // the frames, since later siblings lie on top; made earlier, it would be covered.
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setGeometry(7, 7, 13, 13);
    close->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/btn_close.png)}"));
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    // The chain joins widgets of all three frames, so it can be set only once they are built.
    setTabOrder(m_nameEdit, m_cancelButton);
    setTabOrder(m_cancelButton, m_saveButton);
    setTabOrder(m_saveButton, m_pictureButton);
}

QFrame *PersonalInfoWidget::buildHeader()
{
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("frame"));
    header->setFixedHeight(104);
    header->setStyleSheet(QStringLiteral("#frame{background:#83c3e9;border-top-left-radius:2px;"
                                         "border-top-right-radius:2px;}"));
    m_pictureButton = new UserPixmapButton(header);
    m_pictureButton->setObjectName(QStringLiteral("btn_ChangHeadPic"));
    m_pictureButton->setFixedSize(67, 67);
    m_pictureButton->setIconSize(QSize(85, 85));
    m_pictureButton->setAutoRaise(true);
    m_pictureButton->setStyleSheet(QStringLiteral(
        "QToolButton{border:1px solid #9ACBF0;border-radius:5px;background:#DFE1E2;padding:0px;}"
        "QToolButton:hover{border-color:#EFEFEF;}"));
    m_headerName = headerField("lineEdit_Name", tr("Name"), header);
    QFont bigger = font();
    // Integer division makes the step grow with the font: 9 points become 9 + 2 * 1 = 11, 14
    // become 14 + 2 * 2 = 18, and sizes from 1 to 6 stay as they are.
    bigger.setPointSize(bigger.pointSize() + 2 * (bigger.pointSize() / 7));
    m_headerName->setFont(bigger);
    m_headerDepartment = headerField("lineEdit_Job", tr("Job"), header);
    m_pictureButton->setAccessibleName(tr("Picture"));
    auto *headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(20, 18, 20, 18);
    headerLayout->addWidget(m_pictureButton, 0, 0, 2, 1);
    headerLayout->addWidget(m_headerName, 0, 1);
    headerLayout->addWidget(m_headerDepartment, 1, 1);
    return header;
}

QFrame *PersonalInfoWidget::buildBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("frame_2"));
    bar->setFixedHeight(30);
    bar->setStyleSheet(QStringLiteral("#frame_2{background:rgb(215, 215, 215);}"));
    auto *profileLabel = new QLabel(tr("Profile"), bar);
    profileLabel->setObjectName(QStringLiteral("label_4"));
    profileLabel->setMinimumWidth(90);
    profileLabel->setAlignment(Qt::AlignCenter);
    profileLabel->setStyleSheet(QStringLiteral("background:white;"));
    m_editButton = new QPushButton(tr("Edit"), bar);
    m_editButton->setObjectName(QStringLiteral("btn_EditInfo"));
    m_saveButton = new QPushButton(tr("Save"), bar);
    m_saveButton->setObjectName(QStringLiteral("btn_SaveEdit"));
    m_cancelButton = new QPushButton(tr("Cancel"), bar);
    m_cancelButton->setObjectName(QStringLiteral("btn_CancelEdit"));
    // Return saves what is being edited; Escape closes the window as the cross does.
    setAcceptButton(m_saveButton);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 8, 0);
    barLayout->addWidget(profileLabel);
    barLayout->addStretch();
    for (QPushButton *button : {m_editButton, m_saveButton, m_cancelButton}) {
        // In a dialog a focused auto-default button takes Return for itself, which would compete
        // with the accept button set above.
        button->setAutoDefault(false);
        barLayout->addWidget(button);
    }
    return bar;
}

// Lays out a grid with labels in column 0 and fields from column 1 on. The widths of the wide
// fields are set last, since they depend on the widest label.
QFrame *PersonalInfoWidget::buildBody()
{
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("frame_3"));
    body->setStyleSheet(QStringLiteral("#frame_3{background:white;border-bottom-left-radius:2px;"
                                       "border-bottom-right-radius:2px;}"));
    m_nameEdit = new QLineEdit(body);
    m_nameEdit->setObjectName(QStringLiteral("edit_Name"));
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setFrame(false);
    m_nameEdit->setFixedHeight(20);
    m_nameEdit->setText(Missing);
    m_nameEdit->setPlaceholderText(Missing);
    m_sexBox = new QComboBox(body);
    m_sexBox->setObjectName(QStringLiteral("comb_Sex"));
    m_sexBox->addItems({tr("Male"), tr("Female")});
    // Wider when the text needs it (a larger font, another language).
    m_sexBox->setFixedSize(qMax(76, m_sexBox->sizeHint().width()), 25);
    // Read out by its label, which its row below gives it.
    nameComboBox(m_sexBox);
    m_birthEdit = new CalendarEdit(body);
    m_birthEdit->setObjectName(QStringLiteral("edit_Birth"));
    m_birthEdit->setFixedSize(130, 25);
    m_birthEdit->setReadOnly(true);
    m_birthEdit->setFrame(false);
    m_jobEdit = bodyField("edit_Job", body);
    m_noteEdit = new QTextEdit(body);
    guardTextOffsets(m_noteEdit);
    m_noteEdit->setObjectName(QStringLiteral("textEdit"));
    m_noteEdit->setFixedSize(NoteViewWidth, NoteViewHeight);
    m_noteEdit->setFrameShape(QFrame::NoFrame);
    m_noteEdit->setReadOnly(true);
    m_noteEdit->setAcceptRichText(false);
    // A one-paragraph line about oneself: Tab moves on, never types.
    m_noteEdit->setTabChangesFocus(true);
    m_noteEdit->setPlaceholderText(Missing);
    auto *line = new QFrame(body);
    line->setObjectName(QStringLiteral("line"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame{border:1px solid #CCCCCC}"));
    m_phoneEdit = bodyField("edit_number", body);
    m_mobileEdit = bodyField("edit_PhoneNum", body);
    m_roomEdit = bodyField("edit_RoomID", body);
    m_emailEdit = bodyField("edit_EmailAddr", body);
    // Fewer than 50 digits count as intermediate input, which may still be typed, so the pattern
    // works as "digits, at most 50". A validator filters typing, not text set by code.
    m_mobileEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{50}")), m_mobileEdit));
    // Anything but the CJK ideographs U+4E00 to U+9FA5.
    const QRegExp noIdeographs(QStringLiteral("[^\u4e00-\u9fa5]{50}"));
    for (QLineEdit *edit : {m_phoneEdit, m_roomEdit, m_emailEdit})
        edit->setValidator(new QRegExpValidator(noIdeographs, edit));
    // Unlike the validators, this limit also cuts text that the code sets. The e-mail field is
    // left out, so a longer stored address is kept whole.
    for (QLineEdit *edit : {m_phoneEdit, m_mobileEdit, m_roomEdit})
        edit->setMaxLength(FieldLimit);

    auto *grid = new QGridLayout(body);
    // The fixed window holds every row with the signature at its edit height.
    grid->setContentsMargins(20, 10, 20, 10);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(6);
    int row = 0;
    int labelWidth = 0;
    // Both counters are captured by reference: a call moves row past the new field and keeps the
    // widest label so far in labelWidth. A field spanning several columns does not widen column 1
    // alone.
    const auto addRow = [&](const QString &label, QWidget *field, int columns = 1, int rows = 1) {
        auto *text = new QLabel(label, body);
        text->setBuddy(field);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labelWidth = qMax(labelWidth, text->sizeHint().width());
        if (rows == 1) {
            grid->addWidget(text, row, 0);
            grid->addWidget(field, row, 1, 1, columns, Qt::AlignLeft);
        } else {
            // Level with the field's first line.
            text->setFixedHeight(NoteViewHeight);
            grid->addWidget(text, row, 0, Qt::AlignTop);
            grid->addWidget(field, row, 1, rows, columns, Qt::AlignLeft | Qt::AlignTop);
        }
        row += rows;
    };
    addRow(tr("Name："), m_nameEdit);
    addRow(tr("Gender："), m_sexBox);
    addRow(tr("Birth："), m_birthEdit);
    addRow(tr("Title："), m_jobEdit);
    addRow(tr("What I do："), m_noteEdit, 4, 2);
    m_noteLeft = ProfileForm::signatureCounter(m_noteEdit, body);
    // row is already past the signature, so row - 1 is the second of its two rows. The counter
    // sits there below the label, level with the bottom of the taller edit field.
    grid->addWidget(m_noteLeft, row - 1, 0, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(line, row++, 0, 1, 5);
    addRow(tr("Telephone："), m_phoneEdit);
    addRow(tr("Mobile："), m_mobileEdit);
    addRow(tr("Room："), m_roomEdit);
    addRow(tr("Email："), m_emailEdit, 4);
    grid->setColumnStretch(4, 1);
    // Spare height stays below the rows, so they keep their places in both modes.
    grid->setRowStretch(row, 1);
    // Wide fields end at the body's margin, whatever the labels' language.
    const int room = width() - grid->contentsMargins().left() - grid->contentsMargins().right() - labelWidth
        - grid->horizontalSpacing();
    // room is 410 - 40 - 6 = 364 less the label width. Labels 80 wide leave 284: the signature
    // shrinks from 315 to 284 and the e-mail field gets its 256. Labels 120 wide leave 244 for
    // both. qMin() takes references, so int() passes temporaries and the constants need no
    // definition outside the class.
    m_noteViewWidth = qMin(int(NoteViewWidth), room);
    // An address is longer than a number: the e-mail field is as wide as the edited signature.
    m_emailEdit->setFixedWidth(qMin(int(NoteEditWidth), room));
    m_noteEdit->setFixedWidth(m_noteViewWidth);
    return body;
}

void PersonalInfoWidget::addConnections()
{
    // textChanged also fires when code fills a field, so loading a profile enables Save too. That
    // goes unseen while the button is hidden, and on_btn_EditInfo_clicked() disables it before
    // editing starts.
    for (QLineEdit *edit : {m_emailEdit, m_jobEdit, m_phoneEdit, m_mobileEdit, m_roomEdit})
        connect(edit, &QLineEdit::textChanged, this, &PersonalInfoWidget::on_enableSaveBtn);
    connect(m_noteEdit, &QTextEdit::textChanged, this, &PersonalInfoWidget::onTextEditChange);
    connect(m_sexBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PersonalInfoWidget::on_enableSaveBtn);
    connect(m_birthEdit, &CalendarEdit::dateChanged, this, &PersonalInfoWidget::on_enableSaveBtn);

    connect(m_editButton, &QPushButton::clicked, this, &PersonalInfoWidget::on_btn_EditInfo_clicked);
    connect(m_pictureButton, &QToolButton::clicked, this, &PersonalInfoWidget::on_btn_ChangHeadPic_clicked);
    connect(m_saveButton, &QPushButton::clicked, this, &PersonalInfoWidget::on_btn_SaveEdit_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &PersonalInfoWidget::on_btn_CancelEdit_clicked);
}

// Returns bit flags, to be tested with & against the ProfileForm rights, and asks for them anew on
// each call.
int PersonalInfoWidget::rights() const
{
    return ProfileForm::editRights(m_services.directory);
}

void PersonalInfoWidget::checkModifiedAble()
{
    DataManager &directory = m_services.directory;
    // An empty id does not count as the own profile, even if the directory's own id is empty as
    // well and the two would match.
    m_isSelf = !m_userId.isEmpty() && directory.ownUserId() == m_userId;
    if (!m_isSelf)
        m_editButton->hide();
}

void PersonalInfoWidget::clearFields()
{
    m_pictureButton->setIcon(QIcon(QStringLiteral(":/images/Main/vel.png")));
    for (QLineEdit *edit : {m_headerName, m_headerDepartment, m_jobEdit, m_phoneEdit, m_mobileEdit, m_emailEdit,
                            m_roomEdit})
        edit->clear();
    m_nameEdit->setText(Missing);
    // Goes through setNote() so that the change is marked as the program's own and the height is
    // fitted to the empty text.
    setNote(QString());
    m_birthEdit->setDateText(0, 0, 0);
    m_sexBox->setCurrentIndex(0);
}

// Loads a user in view mode, which also ends an edit in progress. The id is stored first because
// checkModifiedAble() and the late picture callback read it.
void PersonalInfoWidget::initUserInfo(const QString &userId)
{
    m_userId = userId;
    // Without this, the record shown before would still call onDataChanged(). On the first load
    // the connection is empty and this has no effect.
    disconnect(m_recordConnection);
    // Whose profile it is first: the view appearance shows "Edit" only for the own.
    checkModifiedAble();
    SetWidgetsAttributes(false);
    DataManager &directory = m_services.directory;
    PersonData *record = directory.findPersonData(userId);
    if (record) {
        m_recordConnection = connect(record, &PersonData::dataChanged, this, &PersonalInfoWidget::onDataChanged);
        m_headerName->setText(record->name());
        m_nameEdit->setText(record->name());
        const OrganizationManager *organization = directory.organizationManager();
        m_headerDepartment->setText(organization ? organization->getUserDepartment(userId) : QString());
        setNote(record->note());
        ProfileForm::showDetails(fields(), record);
        // Captures nothing but this, so the copy held by the later callback does not refer to
        // locals that are gone by then.
        const auto show = [this](const QImage &picture) {
            if (picture.isNull()) {
                m_pictureButton->setIcon(QIcon(QStringLiteral(":/images/Main/vel.png")));
                return;
            }
            // Scales to device pixels to stay sharp on dense screens: a button 67 wide at ratio
            // 1.5 gives 100.5, rounded to 101.
            const qreal ratio = qApp->devicePixelRatio();
            const QSize side(qRound(m_pictureButton->width() * ratio), qRound(m_pictureButton->height() * ratio));
            m_pictureButton->setIcon(
                QPixmap::fromImage(picture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        };
        show(record->getBigImage());
        // The stored picture replaces it once a worker decoded it, unless
        // another profile is shown by then.
        record->requestBigImage(this, [this, userId, show](const QImage &picture) {
            if (m_userId == userId)
                show(picture);
        });
    } else {
        // Nothing of the user shown before may pass for this one.
        clearFields();
    }
    // Read once per loaded profile, while the other rights are asked for at each mode switch. The
    // view mode set above does not need it, as the signature is locked there anyway.
    m_signatureEditable = rights() & ProfileForm::SignatureRight;
}

ProfileForm::Fields PersonalInfoWidget::fields() const
{
    // Matched by position, and the first five are all QLineEdit pointers: two swapped ones would
    // still compile, but each would show and save the other's value.
    return {m_jobEdit, m_phoneEdit, m_mobileEdit, m_roomEdit, m_emailEdit, m_birthEdit, m_sexBox, m_noteEdit};
}

void PersonalInfoWidget::setNote(const QString &note)
{
    // setPlainText() emits textChanged before it returns, so the flag is up while
    // onTextEditChange() runs and tells limitSignature() that the text was not typed.
    m_settingNote = true;
    m_noteEdit->setPlainText(note);
    m_settingNote = false;
    fitNote();
}

// Sizes the signature for the current mode, so it has to follow a change of the text or of
// m_noteEditing.
void PersonalInfoWidget::fitNote()
{
    if (m_noteEditing) {
        m_noteEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_noteEdit->setFixedSize(qMin(int(NoteEditWidth), m_noteViewWidth), NoteEditHeight);
        return;
    }
    // Read only, the field is as high as its text, one line or two (a line
    // of Chinese is higher than the usual 25 pixels), and never scrolls.
    m_noteEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A copy is laid out so that the document on screen keeps its own layout. clone() without a
    // parent leaves the copy to the caller, hence the unique_ptr.
    const std::unique_ptr<QTextDocument> laidOut(m_noteEdit->document()->clone());
    const int frame = 2 * m_noteEdit->frameWidth();
    laidOut->setTextWidth(m_noteViewWidth - frame);
    const int height = qCeil(laidOut->size().height()) + frame;
    // With no frame, a text 18 pixels high gets 25, one of 27.2 is rounded up to 28, and one of 70
    // is held at 50.
    m_noteEdit->setFixedSize(m_noteViewWidth, qBound(int(NoteViewHeight), height, int(NoteEditHeight)));
}

// The record is looked up by id on each signal instead of being kept as a pointer, and the form
// stays as it is when there is none. One signal may name several roles, so they are checked
// independently.
void PersonalInfoWidget::onDataChanged(const QVector<int> &roles)
{
    DataManager &directory = m_services.directory;
    const PersonData *record = directory.findPersonData(m_userId);
    if (!record)
        return;
    if (roles.contains(Qt::DecorationRole)) {
        const int side = qRound(qApp->devicePixelRatio() * 65);
        const auto show = [this, side](const QImage &picture) {
            m_pictureButton->setIcon(
                QPixmap::fromImage(picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        };
        show(record->getBigImage());
        // The callback compares this copy with m_userId to notice that another profile has been
        // loaded meanwhile.
        const QString userId = m_userId;
        record->requestBigImage(this, [this, userId, show](const QImage &picture) {
            if (m_userId == userId)
                show(picture);
        });
    }
    if (roles.contains(NoteRole))
        setNote(record->note());
    if (roles.contains(DetailsChangedRole))
        ProfileForm::showDetails(fields(), record);
}

// The title depends on TitleRight, birthday and contact fields on ContactRight, and the signature
// on ContactRight together with m_signatureEditable. Fields without their right are locked
// explicitly, because the rights may differ from those of the last call.
void PersonalInfoWidget::SetWidgetsAttributes(bool edit)
{
    const int granted = rights();
    m_cancelButton->setVisible(edit);
    m_saveButton->setVisible(edit);
    m_editButton->setVisible(!edit && m_isSelf);
    m_sexBox->setEnabled(edit);

    if (granted & ProfileForm::TitleRight) {
        // Focus is allowed in view mode too, so the text can be selected and copied. Without the
        // right, Tab and clicks pass the field by.
        m_jobEdit->setFocusPolicy(Qt::StrongFocus);
        m_jobEdit->setReadOnly(!edit);
        m_jobEdit->setFrame(edit);
    } else {
        m_jobEdit->setFocusPolicy(Qt::NoFocus);
        m_jobEdit->setReadOnly(true);
        m_jobEdit->setFrame(false);
    }

    const QList<QLineEdit *> contacts{m_emailEdit, m_phoneEdit, m_mobileEdit, m_roomEdit};
    if (granted & ProfileForm::ContactRight) {
        m_birthEdit->setPopupEnabled(edit);
        m_birthEdit->setFrame(edit);
        for (QLineEdit *field : contacts) {
            field->setReadOnly(!edit);
            field->setFrame(edit);
        }
        const bool signature = edit && m_signatureEditable;
        m_noteEdit->setReadOnly(!signature);
        m_noteEdit->setFrameShape(signature ? QFrame::StyledPanel : QFrame::NoFrame);
        m_noteLeft->setVisible(signature);
        // Follows the mode and not the signature right: a locked signature takes the edit size as
        // well. The frame is set before fitNote(), which adds its width to the height in view
        // mode.
        m_noteEditing = edit;
        fitNote();
    } else {
        m_birthEdit->setPopupEnabled(false);
        m_birthEdit->setFrame(false);
        for (QLineEdit *field : contacts) {
            field->setReadOnly(true);
            field->setFrame(false);
        }
        m_noteEdit->setReadOnly(true);
        m_noteEdit->setFrameShape(QFrame::NoFrame);
        m_noteLeft->hide();
        m_noteEditing = false;
    }
}

void PersonalInfoWidget::onTextEditChange()
{
    // limitSignature() may change the text and so emit textChanged from inside this slot; the
    // inner call ends here instead of trimming again.
    if (m_trimming)
        return;
    m_trimming = true;
    ProfileForm::limitSignature(m_noteEdit, m_settingNote);
    m_trimming = false;
    m_saveButton->setEnabled(true);
}

void PersonalInfoWidget::on_enableSaveBtn()
{
    m_saveButton->setEnabled(true);
}

void PersonalInfoWidget::on_btn_EditInfo_clicked()
{
    // Save stays disabled until a field reports a change.
    m_saveButton->setEnabled(false);
    m_sexBox->setEnabled(true);
    SetWidgetsAttributes(true);
}

QString PersonalInfoWidget::getCurrentPersonProfile() const
{
    return ProfileForm::text(ProfileForm::items(fields()));
}

void PersonalInfoWidget::on_btn_SaveEdit_clicked()
{
    // Locking the form leaves the texts in place, so the snapshot and save() still read what was
    // typed.
    SetWidgetsAttributes(false);
    m_profileText = getCurrentPersonProfile();
    ProfileForm::save(*m_services.directory.socket(), m_userId, fields());
}

void PersonalInfoWidget::on_btn_CancelEdit_clicked()
{
    SetWidgetsAttributes(false);
    // Reloading from the record replaces whatever was typed.
    initUserInfo(m_userId);
    m_sexBox->setEnabled(false);
}

void PersonalInfoWidget::on_btn_ChangHeadPic_clicked()
{
    // Nothing here disables the picture button on a colleague's profile, so the click is turned
    // away instead.
    if (!m_isSelf)
        return;
    DataManager &directory = m_services.directory;
    const QString ownId = directory.ownUserId();
    ProfileForm::changePicture(this, m_pictureButton, m_services, ownId, m_userId);
}

void PersonalInfoWidget::showEvent(QShowEvent *event)
{
    m_profileText = getCurrentPersonProfile();
    QBaseDialog::showEvent(event);
}

void PersonalInfoWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Screen coordinates are needed, as positions inside the window shift while the window
        // itself moves.
        m_dragPos = event->screenPos().toPoint();
    }
    event->ignore();
}

void PersonalInfoWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint now = event->screenPos().toPoint();
        // Moves by the distance since the last event: a window at (100, 100) with the cursor going
        // from (300, 200) to (310, 195) lands at (110, 95). Without the new base below, the next
        // move would add that distance again.
        move(pos() + now - m_dragPos);
        m_dragPos = now;
    }
    event->ignore();
}

void PersonalInfoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button ends the drag as well.
    m_dragging = false;
    event->ignore();
}
