/*
 * Records a voice clip to a new .wav file and shows the seconds gone by beside Send and Cancel.
 * beginRecord() gets the recorder, starts it, and then starts a one-second timer that drives the
 * count and ends the clip at the limit. A nonzero m_timerId marks a recording under way, which is
 * how onRecorderFailed() tells a failed start from one that broke off. Whichever way a recording
 * ends, the recorder and the timer are stopped before closed() is emitted.
 */
#include "audiorecordwidget.h"

#include "Data/appsettings.h"
#include "Network/newuuid.h"
#include "Platform/mediamodule.h"
#include "Platform/mediarecorder.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

namespace {

AudioRecordWidget::RecorderFactory &recorderFactory()
{
    // Holds an empty function until setRecorderFactory() is called; beginRecord() tests for that
    // and then falls back to the media module.
    static AudioRecordWidget::RecorderFactory factory;
    return factory;
}

} // namespace

void AudioRecordWidget::setRecorderFactory(RecorderFactory factory)
{
    recorderFactory() = std::move(factory);
}

AudioRecordWidget::AudioRecordWidget(AppSettings &settings, std::function<MediaModule *()> media, QWidget *parent)
    : QFrame(parent)
    , m_settings(settings)
    , m_media(std::move(media))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sendButton = new QPushButton(tr("Send"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    layout->addWidget(m_label);
    layout->addWidget(m_sendButton);
    layout->addWidget(m_cancelButton);
    // The left margin of 30 keeps the label clear of the dot that paintEvent() draws at x 7 to 18.
    setContentsMargins(30, 0, 6, 1);
    setStyleSheet(QStringLiteral(
        "AudioRecordWidget{background-color:#cdcdcd}QPushButton{min-height:16px;padding:3 1px;}"));
    showCount();
    connect(m_sendButton, &QPushButton::released, this, &AudioRecordWidget::finishRecord);
    connect(m_cancelButton, &QPushButton::released, this, &AudioRecordWidget::cancelRecord);
}

AudioRecordWidget::~AudioRecordWidget()
{
    // Destroying the widget during a recording stops it, removes its file and still emits
    // closed(false).
    cancelRecord();
}

QString AudioRecordWidget::labelText() const
{
    return m_label->text();
}

void AudioRecordWidget::showCount()
{
    m_label->setText(QStringLiteral("%1...  (%2/%3)").arg(tr("Recording")).arg(m_seconds).arg(LimitSecs));
}

bool AudioRecordWidget::isRecording() const
{
    return m_recorder && m_recorder->state() == MediaRecorder::Recording;
}

QString AudioRecordWidget::ouputLocation() const
{
    // The path outlives a cancelled or failed recording in m_output, so the file itself is
    // checked.
    return !m_output.isEmpty() && QFile::exists(m_output) ? m_output : QString();
}

bool AudioRecordWidget::beginRecord()
{
    if (isRecording())
        return true;
    if (!m_recorder) {
        // Created on first use: the media module loads only when needed.
        if (recorderFactory()) {
            m_recorder = recorderFactory()(this);
        } else if (MediaModule *module = m_media ? m_media() : nullptr) {
            m_recorder = module->createRecorder(this);
        }
    }
    if (!m_recorder)
        return false;
    // The recorder is kept between recordings and this line runs at each start; without the unique
    // flag one failure would call onRecorderFailed() several times.
    connect(m_recorder, &MediaRecorder::failed, this, &AudioRecordWidget::onRecorderFailed, Qt::UniqueConnection);
    // Cleared before record(), so that a failure reported during the start is still there for
    // hadNoInput().
    m_noInput = false;

    const QString base = m_settings.downloadPath();
    // A base of "/" must not make a "//host" location out of the path.
    const QString folder = QDir::cleanPath(QStringLiteral("%1/SendFile").arg(base));
    QDir().mkpath(folder);
    m_output = QDir(folder).filePath(newUuid() + QStringLiteral(".wav"));
    m_recorder->record(m_output);
    if (!isRecording())
        return false;
    // The timer starts after the recorder is seen running, so a failure inside record() finds
    // m_timerId at 0.
    m_timerId = startTimer(1000, Qt::CoarseTimer);
    m_seconds = 0;
    showCount();
    return true;
}

void AudioRecordWidget::stopRecording()
{
    // Callers check isRecording() first, which also proves that m_recorder is not null.
    m_recorder->stop();
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void AudioRecordWidget::onRecorderFailed()
{
    m_noInput = true;
    // At the start beginRecord() sees it; a recording that broke off keeps
    // nothing, so no silent clip goes out.
    if (m_timerId == 0)
        return;
    // The id is cleared before stop(), so another failure signal raised by stopping returns at the
    // check above.
    killTimer(m_timerId);
    m_timerId = 0;
    m_recorder->stop();
    if (!m_output.isEmpty())
        QFile::remove(m_output);
    emit closed(false);
    emit noInput();
}

void AudioRecordWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QFrame::timerEvent(event);
        return;
    }
    ++m_seconds;
    // The 60th tick makes m_seconds 60 and sends the clip by itself. showCount() still runs after
    // closed(true), so a directly connected slot has to leave the widget alive.
    if (m_seconds >= LimitSecs && isRecording()) {
        stopRecording();
        emit closed(true);
    }
    showCount();
}

void AudioRecordWidget::finishRecord()
{
    if (!isRecording())
        return;
    stopRecording();
    emit closed(true);
}

void AudioRecordWidget::cancelRecord()
{
    // With nothing being recorded this returns early, so a clip already finished keeps its file.
    if (!isRecording())
        return;
    stopRecording();
    if (!m_output.isEmpty())
        QFile::remove(m_output);
    emit closed(false);
}

void AudioRecordWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect rect = event->rect().translated(-event->rect().topLeft());
    painter.fillRect(rect, QColor(205, 205, 205));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::green);
    // Both corners of the QRect are inclusive, making the dot 12 by 12 pixels: a bottom of 29
    // gives middle 14 and rows 8 to 19.
    const int middle = rect.bottom() / 2;
    painter.drawEllipse(QRect(QPoint(7, middle - 6), QPoint(18, middle + 5)));
}
