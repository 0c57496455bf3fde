// The main panel's own-profile area: the user's picture and state.
#include "maindialog.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/personnode.h"
#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Tool/lazyiconengine.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/userpixmapbutton.h"
#include "Workstation/panelhost.h"
#include "Workstation/statusbutton.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

namespace {

QPixmap avatarPixmap(const QImage &image, int side)
{
    const int pixels = qRound(side * qApp->devicePixelRatio());
    return QPixmap::fromImage(image).scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

void MainDialog::showOwnPicture()
{
    m_userPixmapBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Main/vel.png")));
    if (PersonNode *own = m_host.dataManager()->ownNode()) {
        connect(own->personData(), &PersonData::dataChanged, this, &MainDialog::onPersonDataChange);
        // A turn later: the panel is built in the login reply's turn, and a
        // letter picture may be the first text its font draws. A timer, not
        // a posted call, which would run straight after that turn.
        QTimer::singleShot(1, this, [this] {
            PersonNode *own = m_host.dataManager()->ownNode();
            if (own && !own->image().isNull())
                m_userPixmapBtn->setIcon(avatarPixmap(own->image(), 36));
        });
    }
    m_userPixmapBtn->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px solid #9ACBF0;border-radius:5px;background:#DFE1E2;padding:0px}"
        "QToolButton::hover{border-color:#EFEFEF}"));
}

void MainDialog::setUserState(int state)
{
    m_userState = state;
    if (m_statusBtn)
        m_statusBtn->setStatus(state);
}

void MainDialog::onUserpixmapBtnPressed()
{
    const QString id = m_host.dataManager()->ownUserId();
    m_host.socket()->addGetUserInfoPacket(id);
    PersonalInfoWidget::showPersonInfoWidgetById(id, m_host, this);
}

void MainDialog::onPersonDataChange(QVector<int> roles)
{
    auto *person = qobject_cast<PersonData *>(sender());
    if (!person || !roles.contains(Qt::DecorationRole))
        return;
    m_userPixmapBtn->setIcon(avatarPixmap(person->image(), 40));
}
