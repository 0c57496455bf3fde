/*
 * Turns the service's plugin map into a row of buttons and rebuilds the row when the list changes;
 * a new icon or number goes to the one button found by its key. A press stores the key and asks
 * for a token, and the announcement is made by the slot that the token's arrival runs. A second
 * press before then replaces the stored key, so the later one is announced.
 */
#include "buttoncontainer.h"

#include "buttonlayout.h"
#include "buttonwithredpoint.h"
#include "toolbarextension.h"
#include "Data/plugininfo.h"
#include "Data/webapplicationservice.h"
#include "View/plaintooltip.h"

ButtonContainer::ButtonContainer(WebApplicationService *web, QWidget *parent)
    : QWidget(parent)
    , m_web(web)
{
    m_layout = new buttonLayout(this, 0, 5, 5);
    buildList();
    connect(m_layout->extension(), &QToolButton::released, this, &ButtonContainer::onShowAttach);
    connect(m_web, &WebApplicationService::pluginListChanged, this, &ButtonContainer::buildList);
    connect(m_web, &WebApplicationService::pluginImageChanged, this, &ButtonContainer::onpluginImageChanged);
    connect(m_web, &WebApplicationService::pluginNumChanged, this, &ButtonContainer::onpluginNumberChanged);
}

void ButtonContainer::buildList()
{
    // Destroying a button also makes the layout drop its item. The list and the map are cleared at
    // once, as their pointers are now dangling.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_buttonMap.clear();
    const QMap<QString, PluginInfo> &list = m_web->plugins();
    // QMap iterates in key order, which fixes the order of the buttons.
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const PluginInfo &info = it.value();
        auto *button = new ButtonWithRedPoint(this, info.windowKey == QLatin1String("board"));
        connect(button, &QToolButton::released, this, &ButtonContainer::onActionTriggered);
        button->setIcon(info.icon.isNull() ? QPixmap(QStringLiteral(":/images/Main/plugin.png")) : info.icon);
        button->setToolTip(plainToolTip(info.s11));
        button->setIconSize(m_iconSize);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setKey(info.name);
        button->setNum(info.count);
        m_buttons.append(button);
        m_buttonMap.insert(info.name, button);
        m_layout->addWidget(button);
    }
}

void ButtonContainer::onShowAttach()
{
    // Which of these to offer, and how, is not decided yet.
    m_hiddenKeys.clear();
    const QList<QWidget *> hidden = m_layout->getHiddenList();
    for (QWidget *widget : hidden) {
        if (auto *button = qobject_cast<ButtonWithRedPoint *>(widget))
            m_hiddenKeys.append(button->key());
    }
}

void ButtonContainer::onActionTriggered()
{
    auto *button = qobject_cast<ButtonWithRedPoint *>(sender());
    if (!button)
        return;
    m_pressedKey = button->key();
    // Connected before asking, so an answer that comes at once is not missed. Pressing again while
    // waiting adds no second connection.
    connect(m_web, &WebApplicationService::getTokenFinished, this, &ButtonContainer::openUrl, Qt::UniqueConnection);
    m_web->getToken();
}

void ButtonContainer::openUrl()
{
    // Unhooked after one arrival, so later tokens do not announce the key again until the next
    // press.
    disconnect(m_web, &WebApplicationService::getTokenFinished, this, &ButtonContainer::openUrl);
    emit sgnPluginPressed(m_pressedKey);
}

void ButtonContainer::onpluginNumberChanged(QString key, int count)
{
    if (ButtonWithRedPoint *button = m_buttonMap.value(key))
        button->setNum(count);
}

void ButtonContainer::onpluginImageChanged(QString key)
{
    ButtonWithRedPoint *button = m_buttonMap.value(key);
    // An unknown key gives a default entry with a null icon; a null icon leaves the picture shown
    // in place.
    const QPixmap icon = m_web->plugins().value(key).icon;
    if (button && !icon.isNull())
        button->setIcon(icon);
}

void ButtonContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
