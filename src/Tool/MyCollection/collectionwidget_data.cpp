// The window's data: the list from the favourites table, reading bodies,
// picture downloads and forwarding.
#include "collectionwidget.h"

#include "collectionlistdelegate.h"
#include "favouritestore.h"
#include "Text/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Tool/addmemberdlg.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/loginvalues.h"
#include "Network/messagefileserver.h"
#include "Network/newuuid.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/toollog.h"

#include <QFileInfo>
#include <QListView>
#include <QXmlStreamReader>

#include <limits>

namespace {

// The picker's keys carry one of these two prefixes, and forwardTo cuts the prefix off to get the
// id behind it. A key with neither prefix is passed over.
const QString depPrefix = QStringLiteral("Dep@");
const QString personPrefix = QStringLiteral("Person@");
const QString emoticonStart = QStringLiteral("/:");
const int PickerLimit = 200;
// Added to the size a body announces to get the download's limit: 100000 announced bytes allow
// 165536.
const qint64 PictureSizeSlack = 64 * 1024;

// Appends what room is left of a summary's bounded length.
void addToSummary(QString &summary, const QStringRef &piece)
{
    // Room is counted in QString characters and may be zero once the summary is full. With 250
    // characters held, a piece of 10 gives only its first 6, and later pieces add nothing.
    const int room = CollectionWidget::SummaryChars - summary.size();
    if (room > 0)
        summary += piece.left(room);
}

void addToSummary(QString &summary, const QString &piece)
{
    // The reference points into piece and is used only during this call, so callers may pass a
    // temporary string.
    addToSummary(summary, QStringRef(&piece));
}

// An element under a body's root, with all the text inside it.
struct BodyElement
{
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;
};

// The elements under the root of a body, without building a tree. A body
// cut short (the list reads only the start of a long one) gives those up to
// the cut, the last as far as it goes; one that is not well formed, has a
// declaration or nests too deep gives none.
QVector<BodyElement> bodyElements(const QString &body)
{
    // The reader holds text back until a tag ends it: a cut body gets one.
    const bool cut = body.size() >= FavouriteStore::ListedBodyChars;
    // A complete body of exactly ListedBodyChars counts as cut too. It loses nothing by that: the
    // added "<" comes after its root has closed, and the error it causes is tolerated below.
    int end = body.size();
    if (cut) {
        // Not inside a reference, which would spoil the text before it.
        const int reference = body.lastIndexOf(QLatin1Char('&'));
        // A body ending in "fish &am" is read as "fish ", because no ";" follows the last "&". A
        // finished reference such as "&amp;" stays.
        if (reference >= 0 && body.indexOf(QLatin1Char(';'), reference) < 0)
            end = reference;
    }
    QVector<BodyElement> elements;
    QXmlStreamReader reader(cut ? body.left(end) + QLatin1Char('<') : body);
    // The root is at depth 1, so the elements collected are those at depth 2. Deeper ones get no
    // entry of their own, but their text joins the depth 2 element around them, since open stays
    // true until that one ends.
    int depth = 0;
    bool open = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return {};
        case QXmlStreamReader::StartElement:
            if (++depth > BoundedXml::MaxDepth)
                return {};
            if (depth == 2) {
                elements.append({reader.name().toString(), reader.attributes(), QString()});
                open = true;
            }
            break;
        case QXmlStreamReader::Characters:
            // Blanks alone are no text, as a tree of the body would have it.
            if (open && !(reader.isWhitespace() && !reader.isCDATA()))
                elements.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // Compared before the decrement, so this matches the end of a depth 2 element and not
            // that of its children. Text directly under the root then finds open false and is
            // dropped.
            if (depth-- == 2)
                open = false;
            break;
        default:
            break;
        }
    }
    // A cut body always ends in a reader error, so there the error is expected and the elements
    // gathered so far are kept. For a whole body any error discards them all.
    if (reader.hasError() && !cut)
        return {};
    return elements;
}

} // namespace

bool CollectionWidget::storedBody(const QString &id, QString *body) const
{
    return m_store->favouriteBody(id, body);
}

// ---------------------------------------------------------------- the list

void CollectionWidget::onGetListFinished()
{
    // The store gives the oldest first and addRow puts each row at position 0, so the newest ends
    // at the top.
    const QList<FavouriteStore::Row> rows = m_store->favourites();
    // The records must go before the rows are added again: addRow skips any id still found here,
    // and the list would stay empty. Waiting downloads are kept, so a rebuilt list does not start
    // them twice.
    m_records.clear();
    m_model->velBeginResetModel();
    m_model->root()->clear();
    for (const FavouriteStore::Row &row : rows)
        addRow(row.id, row.senderId, row.senderName, row.source, row.created, row.content, false);
    m_model->velEndResetModel();
}

// Reads the stored table again and adds what is not listed yet. Listed favourites are skipped by
// id in addRow, so their rows are neither refreshed nor removed here.
void CollectionWidget::on_btn_sync_clicked()
{
    for (const FavouriteStore::Row &row : m_store->favourites())
        addRow(row.id, row.senderId, row.senderName, row.source, row.created, row.content, true);
}

void CollectionWidget::addRow(const QString &id, const QString &senderId, const QString &senderName,
                              const QString &source, const QDateTime &created, const QString &body, bool notify)
{
    // Senders the directory does not know are listed too, with the default picture.
    if (m_records.contains(id))
        return;
    collectMsgInfo record;
    record.source = source;
    record.timeText = created.toString(QStringLiteral("hh:mm"));
    // Fills kind, summary and picture path, and may start a download. It has to run before the
    // record is stored and handed to the node.
    getContentInfo(record, id, senderId, body);
    m_records.insert(id, record);
    auto *node = new CollectionNode(record, senderName, id, record.summary, senderId, created, m_model);
    // Inside a reset the rows are announced all at once by its end.
    if (notify)
        m_model->insertPerson(node, 0);
    else
        m_model->root()->insertPerson(node, 0);
}

// Goes through the body's elements in order. The summary grows from piece to piece, while kind is
// overwritten by each recognised element, so the last one decides it. A body that yields no
// elements leaves the record as it came.
void CollectionWidget::getContentInfo(collectMsgInfo &record, const QString &favouriteId, const QString &senderId,
                                      const QString &body)
{
    for (const BodyElement &e : bodyElements(body)) {
        const QString &tag = e.tag;
        if (tag == QLatin1String("at")) {
            record.kind = collectMsgInfo::Text;
            // The name is the second field of the text: "17;Ann" becomes "@Ann".
            addToSummary(record.summary, QLatin1Char('@') + e.text.section(QLatin1Char(';'), 1, 1));
        } else if (tag == QLatin1String("Text")) {
            record.kind = collectMsgInfo::Text;
            const QString &text = e.text;
            const QString face = tr("[Face]");
            int at = 0;
            // Copies plain text up to each "/:" and looks for an emoticon there. With "/:)" as a
            // known code, "hi/:)x" gives "hi", the face word and "x". Without an emoticon table
            // the text is kept as written.
            while (at < text.size()) {
                const int code = text.indexOf(emoticonStart, at);
                if (code < 0) {
                    addToSummary(record.summary, text.midRef(at));
                    break;
                }
                addToSummary(record.summary, text.midRef(at, code - at));
                at = code;
                bool matched = false;
                if (const EmoticonMap *emoticons = m_emoticons) {
                    for (auto it = emoticons->cbegin(); it != emoticons->cend(); ++it) {
                        // An empty key would match everywhere and move at by nothing, so the loop
                        // would never end. The first matching key in the map's order is taken.
                        if (!it.key().isEmpty() && text.midRef(at).startsWith(it.key())) {
                            addToSummary(record.summary, face);
                            record.kind = collectMsgInfo::Picture;
                            record.picturePath = it.value().first;
                            at += it.key().size();
                            matched = true;
                            break;
                        }
                    }
                }
                // Stepping over the marker is what moves the search on; otherwise indexOf would
                // find the same "/:" again.
                if (!matched) {
                    addToSummary(record.summary, emoticonStart);
                    at += emoticonStart.size();
                }
            }
        } else if (tag == QLatin1String("File")) {
            // The file id is the second field of the text. An element without one is skipped, and
            // the rest of the body is still read.
            const QString fileId = e.text.section(QLatin1Char(';'), 1, 1);
            if (!e.text.contains(QLatin1Char(';')) || fileId.isEmpty())
                continue;
            const QString name = e.attributes.value(QLatin1String("name")).toString();
            switch (e.attributes.value(QLatin1String("type")).toString().toInt()) {
            case VmfBody::File:
                // Assigned, not appended: a file's word replaces whatever the summary held before,
                // though later elements can still add to it.
                record.summary = tr("[File]");
                record.kind = collectMsgInfo::File;
                record.fileName = name;
                record.fileSize = e.attributes.value(QLatin1String("size")).toString().toULongLong();
                break;
            case VmfBody::Picture: {
                record.kind = collectMsgInfo::Picture;
                addToSummary(record.summary, tr("[Pic]"));
                const QString saved = m_store->savedPicture(favouriteId);
                // An empty file on disk does not count as saved, so the picture is fetched again.
                if (!saved.isEmpty() && QFileInfo(saved).size() > 0) {
                    record.picturePath = saved;
                    break;
                }
                MessageFileServer own;
                own.host = m_login.fileServerHost;
                own.port = m_login.fileServerPort;
                const MessageFileServer server = MessageFileServer::choose(
                    e.attributes.value(QLatin1String("fshost")).toString(), own, m_login.fileServers);
                const QString host = server.host;
                const quint16 port = server.port;
                // Only the last part of the name is used, so the picture lands directly in the
                // download folder: "a/b/cat.png" is saved as "cat.png". A name with no usable last
                // part falls back to the file id.
                QString base = QFileInfo(name).fileName();
                if (base.isEmpty() || base == QLatin1String("..") || base == QLatin1String("."))
                    base = QFileInfo(fileId).fileName();
                const QString folder = m_settings.downloadPath();
                // Set before the file exists. When the download ends, onDownImageFinished puts the
                // reported path in its place.
                record.picturePath = folder + QLatin1Char('/') + base;
                if (!host.isEmpty() && !folder.isEmpty() && !base.isEmpty())
                    fetchPicture(favouriteId, senderId, fileId, host, port, record.picturePath,
                                 e.attributes.value(QLatin1String("size")).toString().toULongLong());
                break;
            }
            case VmfBody::Voice:
                record.kind = collectMsgInfo::Voice;
                addToSummary(record.summary, tr("[Voice]"));
                break;
            case VmfBody::Video:
                record.kind = collectMsgInfo::Video;
                addToSummary(record.summary, tr("[Video],please view it on your phone!"));
                break;
            default:
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- pictures

void CollectionWidget::fetchPicture(const QString &favouriteId, const QString &senderId, const QString &fileId,
                                    const QString &host, quint16 port, const QString &path, quint64 size)
{
    if (m_failedPictures.contains(fileId))
        return;
    auto waiting = m_pictureWaiters.find(fileId);
    // An entry here means the file is already on its way. The favourite joins those waiting, once
    // even if a rebuilt list asks again, and no second thread is started.
    if (waiting != m_pictureWaiters.end()) {
        if (!waiting->contains(favouriteId))
            waiting->append(favouriteId);
        return;
    }
    m_pictureWaiters.insert(fileId, {favouriteId});
    // The window's end cancels it; it ends on its own thread and goes.
    auto *thread = new FileSocketThreadForDownload(host, port, this);
    thread->siteId = m_login.siteId;
    thread->fileName = QFileInfo(path).fileName();
    thread->fileSize = size;
    // A body that announces a small picture cannot have a huge one fetched.
    if (size <= quint64(std::numeric_limits<qint64>::max() - PictureSizeSlack))
        thread->maximumSize = qint64(size) + PictureSizeSlack;
    thread->messageId = favouriteId;
    thread->ownerTexts = QStringList{senderId};
    connect(thread, &FileSocketThreadForDownload::down, this, &CollectionWidget::onDownImageFinished);
    connect(thread, &FileSocketThreadForDownload::error, this, [this, fileId] { onPictureFailed(fileId); });
    // A cancelled download is not recorded as failed, so the picture may be asked for again later.
    connect(thread, &FileSocketThreadForDownload::sgncancel, this, [this, fileId] { m_pictureWaiters.remove(fileId); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Started last, after the limits are set and the signals connected.
    thread->download(fileId, path);
}

void CollectionWidget::onDownImageFinished(const QString &savePath, const QString &fileId)
{
    // Taking the entry out ends the wait and yields every favourite that shares this file.
    const QStringList favourites = m_pictureWaiters.take(fileId);
    qCDebug(lcTool) << "picture saved" << savePath;
    m_delegate->forgetThumbnail(savePath);
    for (const QString &id : favourites) {
        m_store->setSavedPicture(id, savePath);
        // A favourite may have left the list while its picture was loading; the store is told of
        // the path all the same.
        auto it = m_records.find(id);
        if (it != m_records.end())
            it->picturePath = savePath;
    }
    // Rows show the picture from its path: they only need painting again.
    m_list->viewport()->update();
    // The viewer drew the broken-picture mark while it waited for this file.
    if (favourites.contains(m_shown))
        showFavourite(m_shown);
}

void CollectionWidget::onPictureFailed(const QString &fileId)
{
    m_pictureWaiters.remove(fileId);
    m_failedPictures.insert(fileId);
}

// ---------------------------------------------------------------- forward

void CollectionWidget::on_act_forward()
{
    const QString id = currentFavourite();
    QString body;
    if (id.isEmpty() || !m_store->favouriteBody(id, &body) || body.isEmpty())
        return;
    // Subject and body are fixed here and copied into the handler below, so a change of the list
    // while the picker is open does not alter what is sent.
    const QString subject = VmfBody::cutSubject(m_records.value(id).summary);
    auto *picker = new addMemberDlg(PickerLimit, 0, QStringList(), false, true, this, m_directory);
    picker->setWindowTitle(tr("Add person"));
    picker->setWholeDepartments(true);
    connect(picker, &QDialog::finished, this, [this, picker, subject, body](int result) {
        // The deletion is deferred to the event loop, so the picker can still be asked for its
        // keys below.
        picker->deleteLater();
        if (result == QDialog::Accepted)
            forwardTo(picker->selectedKeys(), subject, body);
    });
    // Returns at once; forwarding happens in the finished handler, and only when the picker was
    // accepted.
    picker->open();
}

void CollectionWidget::forwardTo(const QStringList &keys, const QString &subject, const QString &body)
{
    // Each person once, however often the picked keys name them.
    QStringList users;
    // The set answers whether a user was seen, the list keeps the order of picking. A department
    // of a and b followed by the person b gives a, b.
    QSet<QString> seen;
    auto add = [&users, &seen](const QString &user) {
        if (!user.isEmpty() && !seen.contains(user)) {
            seen.insert(user);
            users.append(user);
        }
    };
    OrganizationManager *org = m_directory.organizationManager();
    for (const QString &key : keys) {
        if (key.startsWith(depPrefix)) {
            if (org) {
                for (const QString &user : org->getDepPersonList(key.mid(depPrefix.size())))
                    add(user);
            }
        } else if (key.startsWith(personPrefix)) {
            add(key.mid(personPrefix.size()));
        }
    }
    // Users who cannot be reached are gathered and named in one message at the end; the others
    // still get theirs.
    QStringList failed;
    for (const QString &user : users) {
        // Colleagues of the organisation not yet met are loaded; anyone else cannot be reached.
        PersonData *person = m_directory.findPersonData(user);
        if (!person && !m_directory.departmentsOf(user).isEmpty())
            person = m_directory.getPersonData(user);
        if (!person) {
            failed << user;
            continue;
        }
        // One id and one time serve both the sent message and its entry in the recent list, so the
        // two agree.
        const QString msgId = newUuid();
        const QDateTime now = m_store->now();
        m_store->sendMessage(user, person->name(), msgId, now, subject, body);
        if (RecentManager *recent = m_directory.recentManager())
            recent->updateItem(now, RecentManager::Person, msgId, user, subject, 0);
    }
    if (!failed.isEmpty())
        QBaseMessageBox::tell(this, tr("The favourite could not be forwarded to: %1").arg(failed.join(QStringLiteral(", "))),
                              QBaseMessageBox::warn);
}
