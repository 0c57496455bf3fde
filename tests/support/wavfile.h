/*
 * Builds a complete 16-bit PCM file in memory, a 44-byte header followed by zero samples.
 */
#ifndef WAVFILE_H
#define WAVFILE_H

#include <QByteArray>
#include <QDataStream>

// A mono 8 kHz WAV file of silence.
inline QByteArray silentWav(int msecs)
{
    const quint32 rate = 8000;
    // Two bytes a sample: 1000 ms gives 16000 bytes. The 32-bit product wraps above 268435 ms.
    const quint32 dataSize = rate * 2 * quint32(msecs) / 1000;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate * 2 << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    out.writeRawData(QByteArray(int(dataSize), '\0').constData(), int(dataSize));
    return bytes;
}

#endif // WAVFILE_H
