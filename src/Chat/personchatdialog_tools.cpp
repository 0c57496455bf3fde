// The one-to-one page's buttons that open something else: the chat log web
// page, adding the peer to the contacts and a discussion with the peer.
#include "personchatdialog.h"

#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Tool/creatediscussiondialog.h"
#include "Tool/urlview.h"
#include "Chat/Engine/pageservices.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/webapplicationservice.h"
#include "Network/loginvalues.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Orders category ids for the menu. Two whole numbers compare by value, so "2" comes before "10",
// which text order would reverse.
bool categoryBefore(const QString &a, const QString &b)
{
    bool aNumber = false;
    bool bNumber = false;
    // The flag is false for empty, non-numeric or overflowing text, and the pair is then compared
    // as text.
    const qlonglong aValue = a.toLongLong(&aNumber);
    const qlonglong bValue = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return aValue < bValue;
    return a < b;
}

} // namespace

void PersonChatDialog::onChatlogPressed()
{
    WebApplicationService *web = directory().webApplications();
    // Connected before the request, so that an answer given during getToken is not missed. The
    // unique connection makes several presses before the answer open the page once.
    connect(web, &WebApplicationService::getTokenFinished, this, &PersonChatDialog::openPMsgManager,
            Qt::UniqueConnection);
    web->getToken();
}

void PersonChatDialog::openPMsgManager()
{
    WebApplicationService *web = directory().webApplications();
    // Each press waits for one answer. Left connected, the page would open again whenever the
    // service finished another token request.
    disconnect(web, &WebApplicationService::getTokenFinished, this, &PersonChatDialog::openPMsgManager);
    PageServices *host = chatEngine()->pageServices();
    UrlView::openUrl(chatLogUrl(), QLatin1String(ChatLogWindowKey), host ? host->mainWindow() : nullptr);
}

// Without login values the result is an empty URL. Otherwise the values are read at the time of
// the call, which is why openPMsgManager builds the address after the token has arrived.
QUrl PersonChatDialog::chatLogUrl() const
{
    const LoginValues *values = chatEngine()->loginValues();
    if (!values)
        return QUrl();
    const LoginValues &login = *values;
    // Each value is encoded, so an id can never add parameters of its own.
    QUrlQuery query;
    // An id such as "a&b" goes in as "a%26b" and stays a single value.
    query.addQueryItem(QStringLiteral("selected"), QString::fromUtf8(QUrl::toPercentEncoding(m_chatId)));
    query.addQueryItem(QStringLiteral("uid"), QString::fromUtf8(QUrl::toPercentEncoding(login.userId)));
    query.addQueryItem(QStringLiteral("ssid"), QString::fromUtf8(QUrl::toPercentEncoding(login.siteId)));
    query.addQueryItem(QStringLiteral("token"), QString::fromUtf8(QUrl::toPercentEncoding(login.webToken)));
    QUrl url(login.webServer + QStringLiteral("/addin/roam/org.html"));
    url.setQuery(query);
    return url;
}

void PersonChatDialog::onAddtoContactBtnPressed()
{
    QMenu menu;
    // Carries an empty id as its data, which onAddToContact passes on as the group.
    menu.addAction(tr("Default Group"))->setData(QString());
    if (ContactsManager *contacts = directory().contactsManager()) {
        QStringList ids;
        for (auto it = contacts->categoryMap().cbegin(); it != contacts->categoryMap().cend(); ++it) {
            // The empty key is left out because the default entry above stands for it, and null
            // entries because name() is called on each one listed.
            if (!it.key().isEmpty() && it.value())
                ids.append(it.key());
        }
        std::sort(ids.begin(), ids.end(), categoryBefore);
        for (const QString &id : qAsConst(ids))
            menu.addAction(contacts->categoryMap().value(id)->name())->setData(id);
    }
    for (QAction *action : menu.actions())
        connect(action, &QAction::triggered, this, &PersonChatDialog::onAddToContact);
    const QPoint below = m_addContactButton->mapToGlobal(QPoint(0, m_addContactButton->height()));
    // Blocks until the menu closes, so the actions on this stack frame are alive while
    // onAddToContact runs.
    menu.exec(below);
    // The menu opens on the press and takes the real release, so the button is sent one of its
    // own; otherwise it would stay drawn as pressed.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_addContactButton, &release);
}

// Works just as a slot of a menu action: sender() tells which group was chosen, and a direct call
// finds no action and returns.
void PersonChatDialog::onAddToContact()
{
    auto *action = qobject_cast<QAction *>(sender());
    PageServices *host = chatEngine()->pageServices();
    if (!action || !host)
        return;
    // The one way in for every window: a site that asks for invitations
    // gets one from here too.
    host->addContact(m_chatId, action->data().toString(), nullptr);
}

void PersonChatDialog::onCreateDiscussPressed()
{
    const QString own = ownUserId();
    // Starts with both sides of the conversation as members: peer "7" and user "9" give "Person@7"
    // and "Person@9". It has no parent here and show does not block, so closing it is what deletes
    // it.
    auto *dialog = new CreateDiscussionDialog(
        1000, 2, {QStringLiteral("Person@") + m_chatId, QStringLiteral("Person@") + own}, directory());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
