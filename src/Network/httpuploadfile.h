#ifndef HTTPUPLOADFILE_H
#define HTTPUPLOADFILE_H

#include <QByteArray>
#include <QFile>
#include <QIODevice>

// An upload body read straight from disk: a head in memory, the file's
// contents, a tail in memory, presented as one read-only device whose size
// is fixed when it is made. A file that cannot be opened, or that became
// shorter than it was, ends the read with an error: the body never hands out
// fewer bytes than its announced size as if it were complete.
class HttpUploadFile : public QIODevice
{
    Q_OBJECT

public:
    HttpUploadFile(const QByteArray &head, const QByteArray &tail, const QString &fileName,
                   QObject *parent = nullptr);
    ~HttpUploadFile() override;

    // False when the file cannot be opened.
    bool open(OpenMode mode) override;
    void close() override;
    qint64 pos() const override;
    qint64 size() const override;
    // False, and no move, outside 0 to size().
    bool seek(qint64 pos) override;
    bool atEnd() const override;
    bool reset() override;
    qint64 bytesAvailable() const override;
    bool canReadLine() const override;
    bool waitForReadyRead(int msecs) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray m_head;
    QByteArray m_tail;
    QFile m_file;
    qint64 m_position = 0;
    qint64 m_headSize = 0;
    qint64 m_fileEnd = 0;
};

#endif // HTTPUPLOADFILE_H
