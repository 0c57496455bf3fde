/*
 * Listens on the loopback interface, gives each accepted socket its own connection object and
 * keeps the store those objects work on. An entry is a record in a hash plus a file on disk, and
 * its held count against its size decides whether lookups treat it as whole or partial.
 */
#include "fileserver.h"

#include "fileconnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace {

QString newFileId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

FileServer::FileServer(const QString &siteId, QObject *parent)
    : QObject(parent)
    , m_siteId(siteId)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FileServer::onNewConnection);
}

FileServer::~FileServer() = default;

// Port 0 lets the system choose a free port, which port() then reports. The error text is written
// only on failure.
bool FileServer::listen(quint16 port, QString *error)
{
    if (!m_store.isValid()) {
        *error = QStringLiteral("no temporary store: %1").arg(m_store.errorString());
        return false;
    }
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 FileServer::port() const
{
    return m_server->serverPort();
}

void FileServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new FileConnection(m_nextConnection++, socket, this);
}

QString FileServer::addFile(const QString &name, const QByteArray &data, const QString &id)
{
    return addPartialFile(name, data, data.size(), id);
}

QString FileServer::addPartialFile(const QString &name, const QByteArray &data, qint64 held,
                                   const QString &id)
{
    // Size and digest describe the whole content although only the first held bytes are written:
    // 10 bytes with held 4 give an entry of size 10 that findPartial() can match.
    const QByteArray md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    StoredFile &f = create(id.isEmpty() ? newFileId() : id, name, data.size(), md5);
    QFile out(f.path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(data.left(int(held)));
    f.held = held;
    return f.id;
}

const FileServer::StoredFile *FileServer::file(const QString &id) const
{
    const auto it = m_files.constFind(id);
    return it == m_files.constEnd() ? nullptr : &it.value();
}

QByteArray FileServer::fileData(const QString &id) const
{
    const StoredFile *f = file(id);
    QFile in(f ? f->path : QString());
    return f && in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

FileServer::StoredFile *FileServer::findComplete(qint64 size, const QByteArray &md5)
{
    for (StoredFile &f : m_files) {
        if (f.isComplete() && f.size == size && f.md5 == md5)
            return &f;
    }
    return nullptr;
}

// Id, size and digest must all agree; an entry already whole gives null.
FileServer::StoredFile *FileServer::findPartial(const QString &id, qint64 size, const QByteArray &md5)
{
    StoredFile *f = storedFile(id);
    return f && !f->isComplete() && f->size == size && f->md5 == md5 ? f : nullptr;
}

FileServer::StoredFile &FileServer::create(const QString &id, const QString &name, qint64 size,
                                           const QByteArray &md5)
{
    const QString fileId = id.isEmpty() || m_files.contains(id) ? newFileId() : id;
    StoredFile f;
    f.id = fileId;
    f.name = name;
    f.size = size;
    f.md5 = md5;
    // Numbering by entry count keeps paths distinct because entries are never removed.
    f.path = m_store.filePath(QString::number(m_files.size() + 1));
    QFile(f.path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The reference points into the hash, so don't keep it across a later insertion.
    return m_files.insert(fileId, f).value();
}

FileServer::StoredFile *FileServer::storedFile(const QString &id)
{
    const auto it = m_files.find(id);
    return it == m_files.end() ? nullptr : &it.value();
}
