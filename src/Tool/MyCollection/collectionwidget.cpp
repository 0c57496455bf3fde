#include "collectionwidget.h"

#include "velapplication.h"
#include "Chat/chatmanager.h"
#include "Chat/vmfbody.h"
#include "Data/boundedxml.h"
#include "Text/attextobject.h"

#include <QDomDocument>
#include <QListWidget>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcCollection, "velmor.collection", QtInfoMsg)

} // namespace

QString CollectionWidget::summary(const QByteArray &content)
{
    QDomDocument document;
    if (!BoundedXml::setContent(document, content, lcCollection()))
        return QString::fromUtf8(content).simplified();
    QString text;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Text")) {
            text += e.text();
        } else if (tag == QLatin1String("at")) {
            text += AtTextObject::displayText(e.text());
        } else if (tag == QLatin1String("File") && e.text().contains(QLatin1Char(';'))) {
            switch (e.attribute(QStringLiteral("type")).toInt()) {
            case VmfBody::File: text = VmfBody::fileWord(); break;
            case VmfBody::Picture: text += VmfBody::pictureWord(); break;
            case VmfBody::Voice: text += VmfBody::voiceWord(); break;
            default: break;
            }
        }
    }
    return text.simplified();
}

CollectionWidget::CollectionWidget(QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("My collection"));
    m_list = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(480, 520);

    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager()) {
            connect(chat, &ChatManager::sgnGetCollectionListFinished, this, &CollectionWidget::onGetListFinished);
            connect(chat, &ChatManager::sgnDeleteCollectionSucceed, this, &CollectionWidget::onDeleteSucceed);
        }
    }
    onGetListFinished();
}

QStringList CollectionWidget::messageIds() const
{
    QStringList ids;
    for (int row = 0; row < m_list->count(); ++row)
        ids << m_list->item(row)->data(Qt::UserRole).toString();
    return ids;
}

void CollectionWidget::onGetListFinished()
{
    m_list->clear();
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT Msg_ID, Sender_Name, Create_Time, Msg_Content "
                                   "FROM vel_Collection_Msg ORDER BY Create_Time")))
        return;
    while (query.next()) {
        const QString time = query.value(2).toString().left(16);
        auto *item = new QListWidgetItem(QStringLiteral("%1  %2\n%3")
                                             .arg(query.value(1).toString(), time,
                                                  summary(query.value(3).toByteArray())),
                                         m_list);
        item->setData(Qt::UserRole, query.value(0).toString());
    }
}

void CollectionWidget::onDeleteSucceed(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM vel_Collection_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    query.exec();
    for (int row = m_list->count() - 1; row >= 0; --row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == msgId)
            delete m_list->takeItem(row);
    }
}
