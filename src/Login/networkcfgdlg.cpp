/*
 * Shows the stored server values in three fields and writes them back only after they pass a
 * check. The constructor fills the fields from the settings; Ok, Return and Enter all lead to
 * onAccept, which asks problem() for a complaint. A complaint goes to the error label and the page
 * stays, while an empty answer saves the values and emits rotateWindow to return to the login
 * page. Closing emits closeWindow(false) instead and saves nothing.
 */
#include "networkcfgdlg.h"

#include "Data/appsettings.h"
#include "Login/loginwidgets.h"
#include "Tool/closebutton.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using LoginWidgets::greyLabel;
using LoginWidgets::separator;

namespace {

constexpr int MaxPort = 65535;

// The new layout has no parent yet; addLayout in the constructor gives it to the column, which
// then owns it.
QHBoxLayout *row(QLabel *label, QLineEdit *edit)
{
    label->setBuddy(edit);
    auto *layout = new QHBoxLayout;
    layout->addWidget(label);
    layout->addWidget(edit);
    return layout;
}

} // namespace

NetworkCfgDlg::NetworkCfgDlg(AppSettings &settings, QWidget *parent)
    : DraggableFrame(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("Login_Network"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_companyCodeEdit = new QLineEdit(settings.companyCode(), this);
    m_addressEdit = new QLineEdit(settings.serverAddress(), this);
    m_portEdit = new QLineEdit(QString::number(unsigned(settings.serverPort())), this);
    // The validator keeps letters out but accepts 0; problem() is what refuses that on accept.
    m_portEdit->setValidator(new QIntValidator(0, MaxPort, m_portEdit));
    for (QLineEdit *edit : {m_companyCodeEdit, m_addressEdit, m_portEdit})
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);

    auto *hint = new QLabel(tr("Use 'default' if you are not for sure"), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("QLabel{font-size:14px}"));

    // Settings that can never connect are refused here, where they can be
    // mended, instead of turning up later as a bare connection failure.
    m_errorLabel = new QLabel(this);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("QLabel{color:#BB1111;font-size:14px}"));

    auto *ok = new QPushButton(tr("Ok"), this);
    ok->setObjectName(QStringLiteral("Login_Login"));
    connect(ok, &QPushButton::pressed, this, &NetworkCfgDlg::onAccept);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(row(greyLabel(tr("Company Code:"), this), m_companyCodeEdit));
    column->addSpacing(3);
    column->addWidget(separator(this));
    column->addSpacing(4);
    column->addWidget(hint);
    column->addSpacing(8);
    column->addLayout(row(greyLabel(tr("IP/domain:"), this), m_addressEdit));
    column->addSpacing(3);
    column->addWidget(separator(this));
    column->addSpacing(18);
    column->addLayout(row(greyLabel(tr("Port:"), this), m_portEdit));
    column->addSpacing(3);
    column->addWidget(separator(this));
    column->addSpacing(6);
    column->addWidget(m_errorLabel);
    column->addSpacing(12);
    column->addWidget(ok, 0, Qt::AlignHCenter);
    column->addStretch();
    setContentsMargins(8, 8, 8, 8);
    setFixedSize(270, 380);

    auto *title = new QLabel(tr("Network Setting"), this);
    title->setAlignment(Qt::AlignCenter);
    // The title lies outside the layout, so it is placed by hand, after setFixedSize because it
    // uses the width. With 270 the right edge is 255; both corners belong to the rectangle, so it
    // spans x 6 to 255 and y 5 to 34.
    title->setGeometry(QRect(QPoint(6, 5), QPoint(width() - 15, 34)));

    auto *close = createCloseButton(this, tr("Close"));
    connect(close, &QToolButton::pressed, this, [this] { emit closeWindow(false); });
}

QString NetworkCfgDlg::getDomainName() const
{
    return m_companyCodeEdit->text();
}

QString NetworkCfgDlg::getAddress() const
{
    return m_addressEdit->text();
}

int NetworkCfgDlg::getPort() const
{
    // Gives 0 for empty or non-numeric text, so the result counts only once problem() has passed.
    return m_portEdit->text().trimmed().toInt();
}

QString NetworkCfgDlg::problem() const
{
    if (getAddress().trimmed().isEmpty())
        return tr("Please input the server address");
    bool number = false;
    const int port = m_portEdit->text().trimmed().toInt(&number);
    // So 0 and 65536 are refused, 1 and 65535 pass, and an empty field fails through the flag.
    if (!number || port < 1 || port > MaxPort)
        return tr("The port must be a number from 1 to %1").arg(MaxPort);
    return QString();
}

QString NetworkCfgDlg::errorText() const
{
    return m_errorLabel->text();
}

void NetworkCfgDlg::onAccept()
{
    const QString error = problem();
    // Set even when there is no error, so that an earlier complaint disappears.
    m_errorLabel->setText(error);
    if (!error.isEmpty())
        return;
    // The address is saved without outer blanks, the company code just as typed.
    m_settings.setNetSetting(getDomainName(), getAddress().trimmed(), true, getPort());
    emit rotateWindow();
}

void NetworkCfgDlg::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad's key. Both stop here, so the press does not travel on to the dialog
    // around the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onAccept();
        return;
    }
    DraggableFrame::keyPressEvent(event);
}

void NetworkCfgDlg::closeEvent(QCloseEvent *event)
{
    emit closeWindow(false);
    DraggableFrame::closeEvent(event);
}
