/*
 * Declares the recorder behind the MediaRecorder interface, with QAudioRecorder only named here.
 */
#ifndef QTMEDIARECORDER_H
#define QTMEDIARECORDER_H

#include "Platform/mediarecorder.h"

class QAudioRecorder;

class QtMediaRecorder : public MediaRecorder
{
    Q_OBJECT

public:
    explicit QtMediaRecorder(QObject *parent = nullptr);

    // Deletes a file already at path once the input has opened.
    void record(const QString &path) override;
    void stop() override;
    State state() const override;
    qint64 duration() const override;

private:
    // Whether the default audio input exists and opens.
    static bool inputOpens();

    QAudioRecorder *m_recorder = nullptr;
};

#endif // QTMEDIARECORDER_H
