#ifndef PICTURESAVEJOB_H
#define PICTURESAVEJOB_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// Writes a picture the user saves, on a worker thread: converting a picture
// of 8192 x 8192 decodes and encodes it whole, a second or more that the
// window must not wait for. The job signals once and deletes itself; a
// receiver gone by then hears nothing, and the file is still written whole
// or not at all.
class PictureSaveJob : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        // The stored original; empty when there is none.
        QString source;
        // Written when the original cannot be: the picture as shown.
        QImage fallback;
        QString target;
        // Lower case, as the target's suffix names it.
        QByteArray format;
    };

    // Starts the save; done(saved) runs on receiver's thread, unless
    // receiver is gone. False, and nothing started, while another save
    // writes the same target.
    static bool start(Request request, QObject *receiver, std::function<void(bool saved)> done);
    // Saves started and not yet ended, in the whole program; they run one
    // at a time, in turn.
    static int running();

    // The save itself, on the calling thread: the original's bytes when the
    // format is its own, else the original converted whole, else the
    // fallback; given to the user's umask once written.
    static bool save(const Request &request);

signals:
    void done(bool saved);

private:
    PictureSaveJob() = default;
};

#endif // PICTURESAVEJOB_H
