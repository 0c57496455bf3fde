/*
 * Fills and drives a panel that shows one person at a time, offering Edit on the own profile and
 * Start Session on a colleague's. setCurrentPersonProfileWidget() is the way in: it leaves edit
 * mode, looks the record up, fills the widgets and follows the record's dataChanged signal until
 * the next person is loaded. Edit mode is made of separate parts that the button slots have to
 * switch together: the buttons, setFrameVisible() for frames and the birthday popup, and
 * setInfoEditable() for input. ProfileForm reaches the widgets through the list from fields().
 */
#include "personprofilewidget.h"

#include "calendaredit.h"
#include "Data/basemodel.h"
#include "Data/basenode.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/plaineditaccessible.h"
#include "Tool/userpixmapbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char ButtonStyle[] = "QPushButton{background:#DCEEF1;border-radius:5px;min-width:50px;min-height:18px;}"
                           "QPushButton:hover{background:#91DCE9;}QPushButton:pressed{background:#00A6E3;}";
// In view mode the gender box is disabled; without frame and arrow, and with black text, it then
// looks like a plain label.
const char GenderStyle[] = "QComboBox:disabled{border:none;background:transparent;color:black;}"
                           "QComboBox:disabled::drop-down{border:none;}QComboBox:disabled::down-arrow{border:none;}";

// The label names its field for a screen reader too.
QLabel *fieldLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    label->setMinimumWidth(66);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit *lineField(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumHeight(30);
    edit->setFrame(false);
    return edit;
}

} // namespace

PersonProfileWidget::PersonProfileWidget(QWidget *parent, const ProfileServices &services)
    : QBaseDialog(parent)
    , m_services(services)
{
    // The widgets must exist before the calls below, the last three of which put the form into
    // view mode. Setting the signature there already enables Save through its connection, but
    // setViewButtons() hides the button.
    buildForm();
    setFocusPolicy(Qt::StrongFocus);
    addConnections();
    setInfoEditable(false);
    setFrameVisible(false);
    setViewButtons();
}

PersonProfileWidget::~PersonProfileWidget() = default;

void PersonProfileWidget::buildForm()
{
    setObjectName(QStringLiteral("PersonProfileWidget"));
    setWindowTitle(tr("Dialog"));
    // A stop of the Tab chain in its panel: it says whose profile it is.
    setAccessibleName(tr("Colleague's profile"));
    resize(379, 517);
    // A style without a selector also applies to child widgets, so the buttons need a background
    // of their own.
    setStyleSheet(QStringLiteral("background-color: #ffffff;"));
    setAutoFillBackground(true);

    m_pixmapButton = new UserPixmapButton(this);
    m_pixmapButton->setObjectName(QStringLiteral("btn_pixmap"));
    m_pixmapButton->setIconSize(QSize(AvatarSide, AvatarSide));
    m_pixmapButton->setMinimumSize(67, 67);
    m_pixmapButton->setAccessibleName(tr("Picture"));
    m_nameLabel = new QLabel(tr("Name"), this);
    m_nameLabel->setObjectName(QStringLiteral("label_name"));
    m_nameLabel->setIndent(6);
    m_departmentLabel = new QLabel(tr("Deparent"), this);
    m_departmentLabel->setObjectName(QStringLiteral("label_Deparent"));
    m_departmentLabel->setIndent(6);
    // Names and departments are other users' texts: shown as they are.
    for (QLabel *label : {m_nameLabel, m_departmentLabel})
        label->setTextFormat(Qt::PlainText);

    m_editButton = new QPushButton(tr("Edit"), this);
    m_editButton->setObjectName(QStringLiteral("btn_edit"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btn_cancel"));
    m_saveButton = new QPushButton(tr("Save"), this);
    m_saveButton->setObjectName(QStringLiteral("btn_save"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    for (QPushButton *button : {m_editButton, m_cancelButton, m_saveButton}) {
        button->setStyleSheet(QLatin1String(ButtonStyle));
        // Otherwise Return pressed in a field could trigger one of these buttons, as dialogs do
        // with auto-default ones.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    m_genderBox = new QComboBox(this);
    m_genderBox->setObjectName(QStringLiteral("cmb_Gender"));
    m_genderBox->addItems({tr("male"), tr("female")});
    // Wider when the text needs it (a larger font, another language).
    m_genderBox->setFixedWidth(qMax(76, m_genderBox->sizeHint().width()));
    m_genderBox->setMaximumHeight(30);
    m_genderBox->setFrame(false);
    m_genderBox->setStyleSheet(QLatin1String(GenderStyle));
    // Read out by its label, which the form below gives it.
    nameComboBox(m_genderBox);
    m_birthEdit = new CalendarEdit(this);
    m_birthEdit->setObjectName(QStringLiteral("edit_Birth"));
    m_birthEdit->setMinimumHeight(30);
    // Takes no focus until on_btn_edit_clicked() finds the right to change contact data.
    m_birthEdit->setFocusPolicy(Qt::NoFocus);
    m_birthEdit->setFrame(false);
    m_jobEdit = lineField("edit_Job", this);
    m_signatureEdit = new QTextEdit(this);
    guardTextOffsets(m_signatureEdit);
    m_signatureEdit->setObjectName(QStringLiteral("edit_Signature"));
    m_signatureEdit->setFrameShape(QFrame::NoFrame);
    // For reading, setSignature() sizes the field from its text instead of letting it scroll.
    m_signatureEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_signatureEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_signatureEdit->setAcceptRichText(false);
    m_signatureEdit->setTabChangesFocus(true);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    m_phoneEdit = lineField("edit_phone", this);
    m_mobileEdit = lineField("edit_mobile", this);
    m_emailEdit = lineField("edit_emial", this);
    m_roomEdit = lineField("edit_room", this);
    m_startSessionButton = new QPushButton(tr("Start Session"), this);
    m_startSessionButton->setObjectName(QStringLiteral("btn_startSession"));
    m_startSessionButton->setAutoDefault(false);
    m_startSessionButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#00aeff;color:white;min-width:120px;min-height:36px;border-radius:5px;}"));

    auto *head = new QGridLayout;
    head->addWidget(m_pixmapButton, 0, 0, 2, 1);
    head->addWidget(m_nameLabel, 0, 1);
    head->addWidget(m_departmentLabel, 1, 1);
    head->setColumnStretch(1, 1);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addRow = [&](const QString &label, QWidget *field) { form->addRow(fieldLabel(label, field, this), field); };
    addRow(tr("Gender："), m_genderBox);
    addRow(tr("Birth："), m_birthEdit);
    addRow(tr("Title："), m_jobEdit);
    addRow(tr("What I do："), m_signatureEdit);
    m_signatureLeft = ProfileForm::signatureCounter(m_signatureEdit, this);
    m_signatureLeft->setAlignment(Qt::AlignRight);
    // A single widget takes the whole row, so the counter stands below the signature at the right
    // edge. setInfoEditable() shows it while the signature may be typed.
    form->addRow(m_signatureLeft);
    form->addRow(line);
    addRow(tr("Telephone："), m_phoneEdit);
    addRow(tr("Mobile："), m_mobileEdit);
    addRow(tr("Email："), m_emailEdit);
    addRow(tr("Room："), m_roomEdit);

    auto *column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addLayout(buttons);
    column->addLayout(form);
    column->addStretch();
    column->addWidget(m_startSessionButton, 0, Qt::AlignHCenter);
}

void PersonProfileWidget::addConnections()
{
    // Filling the fields from code raises these signals too, so Save may be enabled before
    // anything is typed; on_btn_edit_clicked() disables it again.
    for (QLineEdit *edit : {m_emailEdit, m_jobEdit, m_mobileEdit, m_phoneEdit, m_roomEdit})
        connect(edit, &QLineEdit::textChanged, this, &PersonProfileWidget::on_enableSaveBtn);
    // The signature has a slot of its own because its length is limited before the change counts.
    connect(m_signatureEdit, &QTextEdit::textChanged, this, &PersonProfileWidget::onSignatureEditChange);
    connect(m_genderBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PersonProfileWidget::on_enableSaveBtn);
    connect(m_birthEdit, &CalendarEdit::dateChanged, this, &PersonProfileWidget::on_enableSaveBtn);

    connect(m_startSessionButton, &QPushButton::clicked, this, &PersonProfileWidget::on_btn_startSession_clicked);
    connect(m_editButton, &QPushButton::clicked, this, &PersonProfileWidget::on_btn_edit_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &PersonProfileWidget::on_btn_cancel_clicked);
    connect(m_saveButton, &QPushButton::clicked, this, &PersonProfileWidget::on_btn_save_clicked);
    connect(m_pixmapButton, &QToolButton::clicked, this, &PersonProfileWidget::on_btn_pixmap_clicked);
}

int PersonProfileWidget::rights() const
{
    return ProfileForm::editRights(m_services.directory);
}

bool PersonProfileWidget::isEditing() const
{
    // isVisibleTo() leaves out whether the panel itself is on screen. isVisible() would report the
    // end of editing as soon as a parent is hidden.
    return m_saveButton->isVisibleTo(this);
}

// Depends on m_isSelf, so it has to be called after each change of it. One of Edit and Start
// Session is shown, not both.
void PersonProfileWidget::setViewButtons()
{
    m_editButton->setVisible(m_isSelf);
    m_startSessionButton->setVisible(!m_isSelf);
    m_cancelButton->hide();
    m_saveButton->hide();
}

void PersonProfileWidget::clearFields()
{
    m_pixmapButton->setIcon(QIcon());
    m_nameLabel->clear();
    m_departmentLabel->clear();
    m_birthEdit->setDateText(0, 0, 0);
    for (QLineEdit *edit : {m_roomEdit, m_jobEdit, m_emailEdit, m_mobileEdit, m_phoneEdit})
        edit->clear();
    m_genderBox->setCurrentIndex(0);
    // An empty text counts as one row, so this also shrinks the field to a single line.
    setSignature(QString());
}

// The old connection is cut first, so the record shown before can no longer write into the panel.
// Edit mode is left before anything is filled in, which drops unsaved input.
void PersonProfileWidget::setCurrentPersonProfileWidget(const QString &userId)
{
    m_userId = userId;
    disconnect(m_recordConnection);
    DataManager &directory = m_services.directory;
    PersonData *record = directory.findPersonData(userId);
    setInfoEditable(false);
    setFrameVisible(false);
    // An empty id is not taken for the own one, even if the directory's own id is empty too.
    // setViewButtons() needs the result.
    m_isSelf = !userId.isEmpty() && directory.ownUserId() == userId;
    setViewButtons();
    if (!record) {
        // Nothing of the person shown before may pass for this one.
        clearFields();
        return;
    }
    m_recordConnection = connect(record, &PersonData::dataChanged, this, &PersonProfileWidget::onUserDataChanged);
    showPicture(record);
    m_nameLabel->setText(record->name());
    const OrganizationManager *organization = directory.organizationManager();
    m_departmentLabel->setText(organization ? organization->getUserDepartment(userId) : QString());
    ProfileForm::showDetails(fields(), record);
    setSignature(record->note());
}

// Shows what the record has at once and asks for the stored picture as well, so the panel does not
// wait for decoding.
void PersonProfileWidget::showPicture(const PersonData *record)
{
    // Counted in device pixels: at a ratio of 1.5 the picture gets one and a half times
    // AvatarSide, rounded, and stays sharp on a dense screen.
    const int side = qRound(qApp->devicePixelRatio() * AvatarSide);
    const auto show = [this, side](const QImage &picture) {
        m_pixmapButton->setIcon(
            QPixmap::fromImage(picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    };
    show(record->getBigImage());
    // The stored picture once a worker decoded it, unless it shows another
    // profile by then.
    const QString userId = record->id();
    // The callback holds copies of the id and of show, as it may run after this method has
    // returned and its locals are gone.
    record->requestBigImage(this, [this, userId, show](const QImage &picture) {
        if (m_userId == userId)
            show(picture);
    });
}

ProfileForm::Fields PersonProfileWidget::fields() const
{
    // Matched by position. Title, phone, mobile, room and e-mail have the same type, so a mix-up
    // would compile and put values into the wrong lines, on loading as on saving.
    return {m_jobEdit, m_phoneEdit, m_mobileEdit, m_roomEdit, m_emailEdit, m_birthEdit, m_genderBox, m_signatureEdit};
}

// Looks the record up by id on each signal; without one, the shown values stay as they are. The
// roles are checked one by one, since a signal may name several.
void PersonProfileWidget::onUserDataChanged(const QVector<int> &roles)
{
    DataManager &directory = m_services.directory;
    const PersonData *record = directory.findPersonData(m_userId);
    if (!record)
        return;
    if (roles.contains(Qt::DecorationRole))
        showPicture(record);
    if (roles.contains(NoteRole))
        setSignature(record->note());
    if (roles.contains(DetailsChangedRole))
        ProfileForm::showDetails(fields(), record);
}

// Sets the text with a height estimated from its lines: each takes its pixel width divided by the
// panel's width, plus one. In a panel 379 wide, a line of 900 pixels counts 900 / 379 + 1 = 3
// rows; with a font 17 high that makes 3 * 17 + 5 = 56. An empty text splits into one empty line
// and gets one row.
void PersonProfileWidget::setSignature(const QString &text)
{
    const QFontMetrics metrics(font());
    // At least 1, as a panel of zero width would cause a division by zero below.
    const int paneWidth = qMax(1, width());
    int rows = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        rows += metrics.horizontalAdvance(line) / paneWidth + 1;
    m_signatureEdit->setFixedHeight(rows * metrics.height() + 5);
    // setPlainText() emits textChanged at once, and the flag tells onSignatureEditChange() that
    // the text was not typed.
    m_settingSignature = true;
    m_signatureEdit->setPlainText(text);
    m_settingSignature = false;
}

void PersonProfileWidget::onSignatureEditChange()
{
    // Trimming may change the text and call this slot again; the inner call ends here, and the
    // outer one enables Save.
    if (m_trimming)
        return;
    m_trimming = true;
    ProfileForm::limitSignature(m_signatureEdit, m_settingSignature);
    m_trimming = false;
    m_saveButton->setEnabled(true);
}

void PersonProfileWidget::on_enableSaveBtn()
{
    m_saveButton->setEnabled(true);
}

void PersonProfileWidget::setInfoEditable(bool editable)
{
    // Leaving edit mode asks for no rights: they count as none, which locks the line edits and the
    // signature.
    const int granted = editable ? rights() : 0;
    const bool contact = granted & ProfileForm::ContactRight;
    m_genderBox->setEnabled(editable);
    // Dates are not typed in either mode; setFrameVisible() enables the popup for choosing one.
    m_birthEdit->setReadOnly(true);
    for (QLineEdit *edit : {m_roomEdit, m_emailEdit, m_mobileEdit, m_phoneEdit})
        edit->setReadOnly(!contact);
    m_jobEdit->setReadOnly(!(granted & ProfileForm::TitleRight));
    // & binds tighter than ||, and both tighter than the conditional. The title takes focus in
    // view mode, where its text can be selected, and in edit mode with TitleRight; in edit mode
    // without it, Tab passes it by.
    m_jobEdit->setFocusPolicy(granted & ProfileForm::TitleRight || !editable ? Qt::StrongFocus : Qt::NoFocus);
    // SignatureRight alone is not enough, the contact right has to come with it. setFrameVisible()
    // tests the same pair and has to stay in step, or the frame would promise input that the field
    // refuses.
    const bool signature = contact && (granted & ProfileForm::SignatureRight);
    m_signatureEdit->setReadOnly(!signature);
    m_signatureLeft->setVisible(signature);
    // Editing uses one set height. Back in view mode the present text is set again to have its
    // height worked out from its length.
    if (editable)
        m_signatureEdit->setFixedHeight(EditedSignatureHeight);
    else
        setSignature(m_signatureEdit->toPlainText());
}

// Goes beyond looks: the birthday can be changed through its popup, which is enabled here and not
// in setInfoEditable().
void PersonProfileWidget::setFrameVisible(bool visible)
{
    const int granted = visible ? rights() : 0;
    const bool contact = granted & ProfileForm::ContactRight;
    m_birthEdit->setPopupEnabled(contact);
    m_genderBox->setFrame(visible);
    m_birthEdit->setFrame(contact);
    for (QLineEdit *edit : {m_roomEdit, m_emailEdit, m_mobileEdit, m_phoneEdit})
        edit->setFrame(contact);
    m_jobEdit->setFrame(granted & ProfileForm::TitleRight);
    const bool signature = contact && (granted & ProfileForm::SignatureRight);
    m_signatureEdit->setFrameShape(signature ? QFrame::StyledPanel : QFrame::NoFrame);
}

void PersonProfileWidget::on_btn_edit_clicked()
{
    m_editButton->hide();
    m_cancelButton->show();
    m_saveButton->show();
    // Stays disabled until a field reports a change. The calls below set no text, so they do not
    // enable it.
    m_saveButton->setEnabled(false);
    m_birthEdit->setFocusPolicy(rights() & ProfileForm::ContactRight ? Qt::StrongFocus : Qt::NoFocus);
    setFrameVisible(true);
    setInfoEditable(true);
}

void PersonProfileWidget::on_btn_cancel_clicked()
{
    m_editButton->show();
    m_cancelButton->hide();
    m_saveButton->hide();
    setFrameVisible(false);
    setInfoEditable(false);
    // Loading the record again replaces what was typed; without it the edits would stay on display
    // as if they had been saved.
    setCurrentPersonProfileWidget(m_userId);
}

QString PersonProfileWidget::getCurrentPersonProfile() const
{
    return ProfileForm::text(ProfileForm::items(fields()));
}

void PersonProfileWidget::on_btn_save_clicked()
{
    // The typed values stay on display after sending, and later changes of the record arrive
    // through onUserDataChanged().
    ProfileForm::save(*m_services.directory.socket(), m_userId, fields());
    m_editButton->show();
    m_cancelButton->hide();
    m_saveButton->hide();
    setFrameVisible(false);
    setInfoEditable(false);
}

void PersonProfileWidget::on_btn_pixmap_clicked()
{
    if (!m_isSelf)
        return;
    // Past the check above the own id and the shown id are the same, so m_userId is passed for
    // both.
    ProfileForm::changePicture(this, m_pixmapButton, m_services, m_userId, m_userId);
}

void PersonProfileWidget::on_btn_startSession_clicked()
{
    // The callback is optional; when the services come without one, the button does nothing.
    if (m_services.startChat)
        m_services.startChat(m_userId);
}
