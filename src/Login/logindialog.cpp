/*
 * Runs a login form and a progress animation on two stacked pages, tied to a session object. Saved
 * accounts fill the editable box, whose text in turn drives the password field and both check
 * boxes. onLogin() checks the input and hands it to the session, and the session's state changes
 * come back to onLoginStateChange(): logging in shows the progress page and starts the frame
 * timer, failure returns to the form with the error, and success stores the account and asks for
 * the window to close. Auto login takes the same path, started from the constructor.
 */
#include "logindialog.h"

#include "Data/appsettings.h"
#include "listviewwithdeletebutton.h"
#include "loginwidgets.h"
#include "Tool/closebutton.h"
#include "Tool/comboboxaccessible.h"
#include "Network/sessioncontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The last animation frame is 19.png.
const int frameCount = 19;
// At 50 ms a frame, the 19 frames take 950 ms for one round.
const int frameIntervalMsecs = 50;

// A QSettings can't be copied; returning it by value works because the temporary is built directly
// in the caller's object.
QSettings systemStore()
{
    return QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
}

// Names are compared case-sensitively and the first match is returned. Null means the name isn't
// saved, so callers test the result before using it.
const SavedAccount *savedAccount(const AppSettings &settings, const QString &name)
{
    for (const SavedAccount &account : settings.savedAccounts()) {
        if (account.name == name)
            return &account;
    }
    return nullptr;
}

} // namespace

using LoginWidgets::greyLabel;
using LoginWidgets::separator;

LoginDialog::LoginDialog(AppSettings &settings, SessionController &session, QWidget *parent)
    : DraggableFrame(parent)
    , m_settings(settings)
    , m_session(session)
{
    setFixedSize(270, 380);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(10, 6, 10, 6);

    m_formPage = new QWidget(this);
    m_progressPage = new QWidget(this);

    buildForm(buildFields());
    buildProgressPage();

    // The order of adding sets the indexes used elsewhere: 0 is the form, 1 the progress page.
    m_pages = new QStackedLayout(this);
    m_pages->addWidget(m_formPage);
    m_pages->addWidget(m_progressPage);
    m_pages->setCurrentIndex(0);

    m_closeButton = createCloseButton(this, tr("Close"));
    connect(m_closeButton, &QToolButton::pressed, this, [this] { emit closeWindow(); });

    // Must follow both build steps: filling the box changes its text, which runs
    // onComboCurrentIndexChanged(), and that uses the password field and the check boxes made in
    // buildForm().
    loadData();

    // The zero timer delays the login until the event loop runs, so the constructor has returned
    // and its caller can connect to the signals first.
    if (autoLoginAllowed())
        QTimer::singleShot(0, this, &LoginDialog::onLogin);
}

LoginDialog::~LoginDialog() = default;

QGridLayout *LoginDialog::buildFields()
{
    m_accountBox = new QComboBox(m_formPage);
    m_accountBox->setEditable(true);
    m_accountBox->setMaxVisibleItems(10);
    m_accountList = new listViewWithDeleteButton(m_accountBox);
    m_accountBox->setView(m_accountList);
    connect(m_accountList, &listViewWithDeleteButton::itemDelete, this, &LoginDialog::onDeleteItem);
    m_accountEdit = new QLineEdit(m_accountBox);
    m_accountEdit->setFrame(false);
    m_accountEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_accountBox->setLineEdit(m_accountEdit);
    // Fires for typed text as well as for a picked row, so both go through the same lookup.
    connect(m_accountBox, &QComboBox::editTextChanged, this,
            &LoginDialog::onComboCurrentIndexChanged);
    m_passwordEdit = new QLineEdit(m_formPage);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    QLabel *nameLabel = greyLabel(tr("Name"), m_formPage);
    nameLabel->setBuddy(m_accountBox);
    nameComboBox(m_accountBox);
    // The box's own text field is what the reader lands in.
    m_accountEdit->setAccessibleName(nameLabel->text());
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_accountBox, 0, 1);
    grid->addWidget(separator(m_formPage), 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(15, 15), 2, 0);
    QLabel *passwordLabel = greyLabel(tr("Password"), m_formPage);
    passwordLabel->setBuddy(m_passwordEdit);
    grid->addWidget(passwordLabel, 3, 0);
    grid->addWidget(m_passwordEdit, 3, 1);
    grid->addWidget(separator(m_formPage), 4, 0, 1, 2);
    return grid;
}

// The grid arrives without a parent; addLayout() puts it under inner, and inner goes under form,
// the one layout set on m_formPage itself.
void LoginDialog::buildForm(QGridLayout *grid)
{
    m_loginButton = new QPushButton(tr("Login"), m_formPage);
    m_loginButton->setObjectName(QStringLiteral("Login_Login"));
    connect(m_loginButton, &QPushButton::released, this, &LoginDialog::onLogin);

    m_saveBox = new QCheckBox(tr("Save password"), m_formPage);
    m_autoLoginBox = new QCheckBox(tr("Auto login"), m_formPage);
    connect(m_saveBox, &QCheckBox::stateChanged, this, &LoginDialog::onSaveCheckUncheck);
    connect(m_autoLoginBox, &QCheckBox::stateChanged, this, &LoginDialog::onAutoLoginCheck);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_saveBox);
    checks->addSpacing(6);
    checks->addWidget(m_autoLoginBox);

    m_settingButton = new QToolButton(m_formPage);
    m_settingButton->setText(tr("Setting"));
    connect(m_settingButton, &QToolButton::released, this, &LoginDialog::onNetSetting);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    inner->addLayout(grid);
    inner->addSpacing(15);
    inner->addWidget(m_loginButton, 0, Qt::AlignHCenter);
    inner->addSpacing(12);
    inner->addLayout(checks);

    m_logo = new QLabel(m_formPage);
    m_logo->setFixedSize(90, 90);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/images/Login/LOGO.png")));
    m_statusLabel = new QLabel(m_formPage);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setStyleSheet(QStringLiteral("QLabel{color:#BB1111}"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_settingButton);

    auto *form = new QVBoxLayout(m_formPage);
    form->addSpacing(30);
    form->addWidget(m_logo, 0, Qt::AlignHCenter);
    form->addSpacing(4);
    form->addWidget(m_statusLabel);
    form->addLayout(inner);
    form->addStretch();
    form->addLayout(bottom);
}

void LoginDialog::buildProgressPage()
{
    // The box is moved by the animation, so it lives without a layout.
    m_progressBox = new QWidget(m_progressPage);
    m_progressBox->resize(120, 120);
    auto *progressLogo = new QLabel(m_progressBox);
    progressLogo->setAlignment(Qt::AlignCenter);
    progressLogo->setPixmap(QPixmap(QStringLiteral(":/images/Login/LOGO.png")));
    progressLogo->setGeometry(0, 0, 120, 120);
    // Made after the logo label, so as the later sibling it is drawn on top of it.
    m_frameLabel = new QLabel(m_progressBox);
    m_frameLabel->setGeometry(0, 0, 120, 120);
}

int LoginDialog::currentPage() const
{
    return m_pages->currentIndex();
}

// Each row carries its password as item data, where onComboCurrentIndexChanged() picks it up. The
// data is empty when the account doesn't save its password, or when PwdChanged is set and the
// account is the current one; other accounts keep theirs.
void LoginDialog::loadData()
{
    QSettings store = systemStore();
    const QString current = store.value(QStringLiteral("currentAccount")).toString();
    const bool passwordChanged = store.value(QStringLiteral("PwdChanged"), false).toBool();

    for (const SavedAccount &account : m_settings.savedAccounts()) {
        const bool offerPassword = account.savePassword
            && !(passwordChanged && account.name == current);
        m_accountBox->addItem(account.name, offerPassword ? account.password : QString());
    }
    // Adding the first row to an empty box selects it, so the choice is set explicitly here. If
    // the current account isn't in the list, findText() gives -1, which deselects the row and
    // empties the text.
    m_accountBox->setCurrentIndex(
        m_accountBox->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Only the account that logged in last logs in by itself, and only when it
// saved a password that is still offered.
bool LoginDialog::autoLoginAllowed() const
{
    // The argument list starts with the program's own name, so a plain start has size 1; a further
    // argument turns auto login off.
    if (!m_autoLoginBox->isChecked() || !m_saveBox->isChecked()
        || QCoreApplication::arguments().size() > 1)
        return false;
    const QString current = systemStore().value(QStringLiteral("currentAccount")).toString();
    const SavedAccount *account = savedAccount(m_settings, current);
    // A ticked m_saveBox doesn't prove that a password is stored, since ticking auto login ticks
    // it too; hence the test of the account itself. The password field is also empty when
    // loadData() withheld a changed password.
    return account && account->savePassword && m_accountEdit->text() == current
        && !m_passwordEdit->text().isEmpty();
}

// Called once the login has succeeded, so a failed attempt doesn't replace the current account.
// AutoLogin is a single flag shared by all accounts, not one for each.
void LoginDialog::saveData()
{
    QSettings store = systemStore();
    store.setValue(QStringLiteral("AutoLogin"), m_autoLoginBox->isChecked());
    store.setValue(QStringLiteral("currentAccount"), m_accountEdit->text());
}

void LoginDialog::onComboCurrentIndexChanged(const QString &text)
{
    const SavedAccount *account = savedAccount(m_settings, text);
    const bool save = account && account->savePassword;
    const int index = m_accountBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Text that matches no row must not keep another account's password. With only "ann" saved,
    // typing on to "anna" clears the field and both boxes, and going back to "ann" fills the field
    // again from the row's data.
    if (index < 0) {
        m_passwordEdit->clear();
        m_saveBox->setChecked(false);
        m_autoLoginBox->setChecked(false);
        return;
    }
    m_passwordEdit->setText(m_accountBox->itemData(index).toString());
    m_saveBox->setChecked(save);
    m_autoLoginBox->setChecked(systemStore().value(QStringLiteral("AutoLogin"), false).toBool());
}

// Together with onAutoLoginCheck() this keeps one rule: auto login implies a saved password. The
// two can't call each other endlessly, because setChecked() signals only a real change.
void LoginDialog::onSaveCheckUncheck(int state)
{
    if (state == Qt::Unchecked)
        m_autoLoginBox->setChecked(false);
}

void LoginDialog::onAutoLoginCheck(int state)
{
    if (state == Qt::Checked)
        m_saveBox->setChecked(true);
}

void LoginDialog::onDeleteItem(int row)
{
    // Read before removeItem(), after which this row number means the next account or none.
    const QString name = m_accountBox->itemText(row);
    m_settings.removeUserInfo(name);
    m_accountBox->removeItem(row);
    // The open list keeps its old height otherwise: a blank row, or an empty
    // box over the password field once the last account is gone.
    if (m_accountList->isVisible()) {
        m_accountBox->hidePopup();
        if (m_accountBox->count() > 0)
            m_accountBox->showPopup();
    }
    // The rows below have moved up without a mouse event, so the button has to be placed anew for
    // whatever row is now under the cursor.
    m_accountList->updateButtonrect();
}

void LoginDialog::onLogin()
{
    const QString account = m_accountEdit->text();
    const QString password = m_passwordEdit->text();
    if (account.isEmpty()) {
        m_statusLabel->setText(tr("Please input account"));
        return;
    }
    if (password.isEmpty()) {
        m_statusLabel->setText(tr("Please input password"));
        return;
    }
    // Connecting waits for the first attempt, so earlier state changes of the session don't switch
    // pages here. The flag prevents a second connection on a retry, which would run
    // onLoginStateChange() twice for each change. It comes before login() so that a change
    // signalled during that call is not missed.
    if (!m_subscribed) {
        connect(&m_session, &SessionController::loginStateChanged, this, &LoginDialog::onLoginStateChange);
        m_subscribed = true;
    }
    m_session.login(account, password, m_saveBox->isChecked());
}

void LoginDialog::onNetSetting()
{
    emit rotateWindow();
}

// An id of 0 stands for no running timer, so this may be called at any time, also twice in a row.
void LoginDialog::stopFrames()
{
    if (m_frameTimerId != 0) {
        killTimer(m_frameTimerId);
        m_frameTimerId = 0;
    }
}

void LoginDialog::onLoginStateChange(int state)
{
    switch (state) {
    case SessionController::LoggingIn: {
        // The form is the page laid out last (the stack sizes only its current
        // page); the progress page takes the same place.
        m_formPage->layout()->activate();
        // Growing the 90 pixel logo by 18 on each side gives a 126 pixel square around the same
        // centre, so the progress box starts right where the logo was.
        const QRect start = m_logo->geometry().adjusted(-18, -18, 18, 18);
        const QRect page = m_formPage->rect();
        // The distance from the logo's centre to the page's centre. For a page 368 high, with the
        // square from y 12 to 137, it is 183 - 74 = 109.
        const int dy = (page.bottom() - page.top()) / 2 - (start.top() + start.bottom()) / 2;
        // Set before the page is shown, so the box doesn't appear first where an earlier attempt
        // left it.
        m_progressBox->setGeometry(start);
        m_pages->setCurrentIndex(1);
        auto *animation = new QPropertyAnimation(m_progressBox, "geometry", m_progressBox);
        animation->setDuration(500);
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->setStartValue(start);
        animation->setEndValue(start.translated(0, dy));
        animation->start(QAbstractAnimation::DeleteWhenStopped);

        // Ends a timer still running from an earlier attempt; overwriting its id would leave it
        // ticking with nothing to stop it.
        stopFrames();
        m_frameTimerId = startTimer(frameIntervalMsecs);
        // The first tick comes only after a full interval, so frame 1 is shown by hand and the
        // counter goes on at 2.
        m_frameLabel->setPixmap(QPixmap(QStringLiteral(":/images/Login/1.png")));
        m_frameCounter = 2;
        break;
    }
    case SessionController::LoginFailed:
        stopFrames();
        m_pages->setCurrentIndex(0);
        m_statusLabel->setText(m_session.lastLoginError());
        break;
    case SessionController::LoggedIn:
        stopFrames();
        // Stored before the signal, so directly connected receivers of closeWindow already find
        // the new current account.
        saveData();
        emit closeWindow(true);
        // The password was accepted, so loadData() may offer this account's saved one again at the
        // next start.
        systemStore().setValue(QStringLiteral("PwdChanged"), false);
        break;
    default:
        break;
    }
}

void LoginDialog::timerEvent(QTimerEvent *event)
{
    // Ticks of other timers go to the base class. After stopFrames() the stored id is 0, which
    // matches no timer.
    if (event->timerId() != m_frameTimerId) {
        DraggableFrame::timerEvent(event);
        return;
    }
    // The counter holds the next frame to show: after 19.png it stands at 20, which wraps to 1.
    if (m_frameCounter > frameCount)
        m_frameCounter = 1;
    m_frameLabel->setPixmap(QPixmap(QStringLiteral(":/images/Login/%1.png").arg(m_frameCounter)));
    ++m_frameCounter;
}



