/*
 * Chooses a sound file that can be played and checks WAV files by their headers. playable() tries
 * the chosen path, then fallback() tries the copy in the data folder, and the built-in resource is
 * returned unchecked as the last resort. isPlayable() opens the file at each call and keeps no
 * result.
 */
#include "soundfile.h"

#include <QFile>
#include <QtEndian>

namespace {

const quint16 PcmFormat = 1;
// A file is not walked past this many chunks before its sound.
const int MaxChunks = 32;

quint16 word(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

namespace SoundFile {

bool isPlayable(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool pcm = false;
    for (int chunk = 0; chunk < MaxChunks; ++chunk) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return false;
        const QByteArray id = header.left(4);
        const qint64 size = dword(header, 4);
        // The next chunk is sought from here, however much of this one was read. A body at 20 with
        // size 5 leads to 26, the pad byte included. The 64-bit types keep a large stored size
        // from overflowing the sum.
        const qint64 body = file.pos();
        if (id == "fmt ") {
            const QByteArray format = file.read(16);
            if (size < 16 || format.size() < 16)
                return false;
            const quint16 bits = word(format, 14);
            pcm = word(format, 0) == PcmFormat && word(format, 2) > 0 && dword(format, 4) > 0
                && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!pcm)
                return false;
        } else if (id == "data") {
            // The format chunk must come before the sound, or pcm is still false here. One byte of
            // sound present is enough; the stored size is not compared with the file's length.
            return pcm && size > 0 && file.size() > body;
        }
        // Chunks are padded to an even length.
        if (!file.seek(body + size + (size & 1)))
            return false;
    }
    return false;
}

QString builtIn(const QString &name)
{
    return QStringLiteral(":/res/%1.wav").arg(name);
}

QString fallback(const QString &dataFolder, const QString &name)
{
    const QString copy = QStringLiteral("%1/%2.wav").arg(dataFolder, name);
    return isPlayable(copy) ? copy : builtIn(name);
}

QString playable(const QString &chosen, const QString &dataFolder, const QString &name)
{
    return isPlayable(chosen) ? chosen : fallback(dataFolder, name);
}

} // namespace SoundFile
