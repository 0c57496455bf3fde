/*
 * Records from the default audio input into a file through QAudioRecorder. record() first opens
 * the input on trial, then sets device, target and encoding before it starts; a missing input ends
 * in failed() with no recording begun. The recorder's own state, duration and error signals are
 * passed on, with Qt's states reduced to two.
 */
#include "qtmediarecorder.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioRecorder>
#include <QFile>
#include <QUrl>

QtMediaRecorder::QtMediaRecorder(QObject *parent)
    : MediaRecorder(parent)
    , m_recorder(new QAudioRecorder(this))
{
    // A paused recorder is reported as Stopped, as in state().
    connect(m_recorder, &QMediaRecorder::stateChanged, this, [this](QMediaRecorder::State state) {
        emit stateChanged(state == QMediaRecorder::RecordingState ? Recording : Stopped);
    });
    connect(m_recorder, &QMediaRecorder::durationChanged, this, &MediaRecorder::durationChanged);
    connect(m_recorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
            [this](QMediaRecorder::Error error) {
                if (error != QMediaRecorder::NoError)
                    emit failed(m_recorder->errorString());
            });
}

bool QtMediaRecorder::inputOpens()
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull())
        return false;
    QAudioInput probe(device, device.preferredFormat());
    probe.start();
    // An idle input counts as open; only an error or the stopped state means that the start did
    // not work.
    const bool opened = probe.error() == QAudio::NoError && probe.state() != QAudio::StoppedState;
    // The trial must let go of the device before the real recording asks for it.
    probe.stop();
    return opened;
}

void QtMediaRecorder::record(const QString &path)
{
    // The backend names a default input even where none can be opened and
    // then records silence: the device is tried first.
    if (m_recorder->defaultAudioInput().isEmpty() || !inputOpens()) {
        emit failed(tr("No audio input"));
        return;
    }
    m_recorder->setAudioInput(m_recorder->defaultAudioInput());
    // An earlier file at this path is deleted first; if there is none, remove just returns false.
    QFile::remove(path);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    QAudioEncoderSettings settings;
    settings.setQuality(QMultimedia::NormalQuality);
    settings.setEncodingMode(QMultimedia::ConstantQualityEncoding);
    // A WAV file where the backend can write one, else its own default.
    const QString wav = QStringLiteral("audio/x-wav");
    const QString container = m_recorder->supportedContainers().contains(wav) ? wav : QString();
    m_recorder->setEncodingSettings(settings, QVideoEncoderSettings(), container);
    m_recorder->record();
}

void QtMediaRecorder::stop()
{
    m_recorder->stop();
}

MediaRecorder::State QtMediaRecorder::state() const
{
    return m_recorder->state() == QMediaRecorder::RecordingState ? Recording : Stopped;
}

qint64 QtMediaRecorder::duration() const
{
    return m_recorder->duration();
}
