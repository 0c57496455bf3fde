#include "filesocketforchat.h"

#include "Network/fpacket.h"
#include "Network/packet.h"

#include <JlCompress.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {

constexpr int ConnectMsecs = 3000;
constexpr int WaitMsecs = 30000;
constexpr int ChunkBytes = 8200;
constexpr qint64 QueuedLimit = 2048;

} // namespace

FileSocketForChat::FileSocketForChat(const QString &transferId, const QString &host, quint16 port,
                                     QObject *parent)
    : QThread(parent)
    , transferId(transferId)
    , hostName(host)
    , port(port)
{
}

FileSocketForChat::~FileSocketForChat() = default;

void FileSocketForChat::upload(const QString &localPath, const QString &fileName, const QString &guid,
                               bool progress)
{
    this->localPath = localPath;
    this->fileName = fileName;
    fguid = guid;
    mode = 1;
    if (progress && !progressTimerId)
        progressTimerId = startTimer(1000, Qt::CoarseTimer);
    start(QThread::InheritPriority);
}

void FileSocketForChat::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != progressTimerId) {
        QThread::timerEvent(event);
        return;
    }
    const quint64 total = totalBytes;
    if (total > 0)
        emit valueChange(uint(doneBytes * 1000 / total));
}

void FileSocketForChat::fail(const QString &text)
{
    errorText = text;
    transferState = 3;
}

void FileSocketForChat::run()
{
    QTcpSocket socket;
    socket.connectToHost(hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!socket.waitForConnected(ConnectMsecs)) {
        fail(socket.errorString());
        return;
    }
    if (cancelRequested) {
        transferState = 2;
        return;
    }
    if (mode == 1)
        runUpload(socket);
    else
        fail(tr("Unknow error"));
}

void FileSocketForChat::runUpload(QTcpSocket &socket)
{
    QString source = localPath;
    QString zipPath;
    isFolder = QFileInfo(localPath).isDir();
    if (isFolder) {
        QString base = localPath;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // "DD" is no format field and stays as written.
        zipPath = base + QDateTime::currentDateTime().toString(QStringLiteral("yyMM'DD'hhmmsszzz"))
                  + QStringLiteral(".zip");
        if (!JlCompress::compressDir(zipPath, localPath, true)) {
            fail(tr("Compression failed"));
            return;
        }
        source = zipPath;
    }
    auto dropZip = [&] {
        if (!zipPath.isEmpty())
            QFile::remove(zipPath);
    };

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        dropZip();
        fail(file.errorString());
        return;
    }
    totalBytes = quint64(file.size());
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&file);
    file.seek(0);

    Packet offer(624);
    offer.setCipherType(0);
    offer.addProperty(QStringLiteral("fname"), fileName);
    if (isFolder)
        offer.addProperty(QStringLiteral("ffolder"), QString());
    offer.addProperty(QStringLiteral("fguid"), fguid);
    offer.addProperty(QStringLiteral("fsize"), QString::number(file.size()));
    offer.addProperty(QStringLiteral("fmd5"), QString::fromLatin1(md5.result().toHex()));
    offer.addProperty(QStringLiteral("fshost"), QStringLiteral("%1:%2").arg(hostName).arg(port));
    offer.addProperty(QStringLiteral("_ssid_"), siteId);
    QDataStream stream(&socket);
    stream << offer;

    auto readReply = [&](Packet *reply) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(WaitMsecs))
            return false;
        stream.resetStatus();
        stream >> *reply;
        return stream.status() == QDataStream::Ok;
    };

    Packet answer;
    if (!readReply(&answer)) {
        dropZip();
        fail(socket.errorString());
        return;
    }
    if (answer.command() != 627) {
        dropZip();
        if (answer.command() == 628 && answer.property(QStringLiteral("ferror")) == "1") {
            fguid = QString::fromUtf8(answer.property(QStringLiteral("fguid")));
            doneBytes = quint64(totalBytes);
            transferState = 1;
        } else if (answer.command() == 624) {
            fail(tr("CMD_FILE_UPLOAD error code %1").arg(answer.parameterAt(0)));
        } else if (answer.command() == 629) {
            fail(tr("The services side to cancel"));
        } else {
            fail(tr("Unknow error"));
        }
        return;
    }
    const QString serverId = QString::fromUtf8(answer.property(QStringLiteral("fguid")));
    qint64 offset = answer.property(QStringLiteral("fpointer")).toLongLong();
    file.seek(offset);
    doneBytes = quint64(offset);

    while (true) {
        if (file.atEnd()) {
            Packet result;
            if (!readReply(&result)) {
                dropZip();
                fail(socket.errorString());
                return;
            }
            dropZip();
            const QByteArray code = result.property(QStringLiteral("ferror"));
            if (result.command() == 628 && (code == "0" || code == "1")) {
                fguid = QString::fromUtf8(result.property(QStringLiteral("fguid")));
                transferState = 1;
            } else {
                fail(tr("Unknow error"));
            }
            return;
        }
        if (cancelRequested) {
            dropZip();
            transferState = 2;
            return;
        }
        while (socket.bytesToWrite() > QueuedLimit) {
            if (!socket.waitForBytesWritten(WaitMsecs)) {
                dropZip();
                fail(socket.errorString());
                return;
            }
        }
        const QByteArray chunk = file.read(ChunkBytes);
        FPacket packet(625);
        packet.addProperty(QStringLiteral("charset"), QStringLiteral("UTF-8"));
        packet.addProperty(QStringLiteral("fguid"), serverId);
        packet.addProperty(QStringLiteral("fpointer"), QString::number(offset));
        packet.addProperty(QStringLiteral("_ssid_"), siteId);
        packet.setData(chunk);
        stream << packet;
        offset += chunk.size();
        doneBytes = quint64(offset);
    }
}
