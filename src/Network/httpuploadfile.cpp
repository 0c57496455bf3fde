/*
 * Joins a head in memory, a file on disk and a tail in memory into one readable device. m_position
 * is the offset over all three, m_headSize and m_fileEnd are the borders between them, and
 * readData() crosses those borders within a single call where it can.
 */
#include "httpuploadfile.h"

#include <QFileInfo>

#include <cstring>

// The file's size is taken here, before open(). A head of 100 bytes and a file of 1000 put
// m_fileEnd at 1100; a tail of 20 makes size() 1120.
HttpUploadFile::HttpUploadFile(const QByteArray &head, const QByteArray &tail, const QString &fileName,
                               QObject *parent)
    : QIODevice(parent)
    , m_head(head)
    , m_tail(tail)
    , m_file(fileName)
    , m_headSize(head.size())
    , m_fileEnd(head.size() + QFileInfo(fileName).size())
{
}

HttpUploadFile::~HttpUploadFile()
{
    close();
}

bool HttpUploadFile::open(OpenMode mode)
{
    if (!m_file.open(mode)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // Unbuffered: our position is the reader's, with no read-ahead between.
    return QIODevice::open(mode | Unbuffered);
}

void HttpUploadFile::close()
{
    m_file.close();
    QIODevice::close();
}

qint64 HttpUploadFile::pos() const
{
    return m_position;
}

qint64 HttpUploadFile::size() const
{
    return m_fileEnd + m_tail.size();
}

bool HttpUploadFile::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    m_position = pos;
    // The base keeps its own count for readAll() and friends.
    if (isOpen())
        QIODevice::seek(pos);
    return true;
}

bool HttpUploadFile::atEnd() const
{
    return m_position >= size();
}

bool HttpUploadFile::reset()
{
    m_file.reset();
    m_position = 0;
    return QIODevice::reset();
}

qint64 HttpUploadFile::bytesAvailable() const
{
    // The device is unbuffered, so the base holds no further bytes to add.
    return size() - m_position;
}

bool HttpUploadFile::canReadLine() const
{
    return false;
}

bool HttpUploadFile::waitForReadyRead(int msecs)
{
    Q_UNUSED(msecs)
    return true;
}

qint64 HttpUploadFile::readData(char *data, qint64 maxSize)
{
    qint64 n = qMin(maxSize, size() - m_position);
    if (n <= 0)
        return 0;
    qint64 count = 0;
    if (m_position < m_headSize) {
        const qint64 k = qMin(n, m_headSize - m_position);
        std::memcpy(data, m_head.constData() + m_position, size_t(k));
        m_position += k;
        data += k;
        n -= k;
        count = k;
        if (n == 0)
            return count;
    }
    if (m_position < m_fileEnd) {
        // The file is positioned anew on each read, which is why seek() only has to change
        // m_position.
        if (!m_file.isOpen() || !m_file.seek(m_position - m_headSize)) {
            setErrorString(m_file.isOpen() ? m_file.errorString() : tr("The file is not open"));
            // Head bytes already copied are handed out first; the next call starts in the file
            // with count 0 and returns the -1.
            return count > 0 ? count : -1;
        }
        const qint64 got = m_file.read(data, qMin(n, m_fileEnd - m_position));
        if (got <= 0) {
            // Shorter than announced, or unreadable: never pad or skip.
            setErrorString(got < 0 ? m_file.errorString() : tr("The file became shorter while it was sent"));
            return count > 0 ? count : -1;
        }
        m_position += got;
        data += got;
        n -= got;
        count += got;
        // A short file read ends the call here, so the tail can never follow a gap in the file's
        // contents.
        if (n == 0 || m_position < m_fileEnd)
            return count;
    }
    // What is left of n fits the tail, because n was cut to the remaining size at the top. With
    // the borders 100, 1100 and 1120, a read of 200 at 1000 is cut to 120: 100 from the file, 20
    // from the tail.
    std::memcpy(data, m_tail.constData() + (m_position - m_fileEnd), size_t(n));
    m_position += n;
    return count + n;
}

qint64 HttpUploadFile::readLineData(char *data, qint64 maxSize)
{
    return readData(data, maxSize);
}

qint64 HttpUploadFile::writeData(const char *data, qint64 size)
{
    Q_UNUSED(data)
    Q_UNUSED(size)
    return 0;
}
