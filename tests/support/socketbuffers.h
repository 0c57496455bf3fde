#ifndef SOCKETBUFFERS_H
#define SOCKETBUFFERS_H

#include <QByteArray>
#include <QFile>
#include <QList>

// The most the kernel may hold of one loopback connection: the receiving
// and the sending socket's largest buffers (tcp_rmem, tcp_wmem; 32 MiB and
// 4 MiB on many machines) and a megabyte for a server's own queue. A server
// that writes as the socket drains has sent no more than what the client
// took and this.
inline qint64 loopbackBufferBytes()
{
    const auto largest = [](const char *path, qint64 fallback) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            return fallback;
        const QList<QByteArray> values = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 value = values.value(2).toLongLong(&ok);
        return ok ? value : fallback;
    };
    return largest("/proc/sys/net/ipv4/tcp_rmem", 6 << 20) + largest("/proc/sys/net/ipv4/tcp_wmem", 4 << 20)
        + (1 << 20);
}

#endif // SOCKETBUFFERS_H
