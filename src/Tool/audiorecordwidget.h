#ifndef AUDIORECORDWIDGET_H
#define AUDIORECORDWIDGET_H

#include <QFrame>
#include <QPointer>

#include <functional>

class AppSettings;
class MediaModule;
class MediaRecorder;
class QLabel;
class QPushButton;

// The bar a chat page shows while the user records a voice clip: counts the
// seconds up to a minute, and ends with closed(true) to send the clip or
// closed(false) when it was cancelled and its file removed.
class AudioRecordWidget : public QFrame
{
    Q_OBJECT

public:
    static constexpr int LimitSecs = 60;

    // Makes the recorder on first use; by default the media module's, null
    // when the module is missing. Tests put their own in.
    using RecorderFactory = std::function<MediaRecorder *(QObject *parent)>;
    static void setRecorderFactory(RecorderFactory factory);

    // Clips go to the download folder of settings (the system's without);
    // media gives the media module, loaded on its first use.
    AudioRecordWidget(AppSettings &settings, std::function<MediaModule *()> media, QWidget *parent = nullptr);
    ~AudioRecordWidget() override;

    bool beginRecord();
    bool isRecording() const;
    // The recorder said no audio input could be opened at the last start or
    // since; nothing was kept.
    bool hadNoInput() const { return m_noInput; }
    // The file the last recording wrote; empty when there is none.
    QString ouputLocation() const;

    int seconds() const { return m_seconds; }
    int timerId() const { return m_timerId; }
    QString labelText() const;

signals:
    void closed(bool send);
    // A recording broke off for want of an audio input, after closed(false).
    void noInput();

public slots:
    void finishRecord();
    void cancelRecord();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void stopRecording();
    void onRecorderFailed();
    void showCount();

    int m_timerId = 0;
    int m_seconds = 0;
    bool m_noInput = false;
    QLabel *m_label = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    AppSettings &m_settings;
    std::function<MediaModule *()> m_media;
    QPointer<MediaRecorder> m_recorder;
    QString m_output;
};

#endif // AUDIORECORDWIDGET_H
