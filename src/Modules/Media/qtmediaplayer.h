/*
 * Declares the player with QMediaPlayer only named, so this header does not itself include Qt's
 * player.
 */
#ifndef QTMEDIAPLAYER_H
#define QTMEDIAPLAYER_H

#include "Platform/mediaplayer.h"

class QMediaPlayer;

class QtMediaPlayer : public MediaPlayer
{
    Q_OBJECT

public:
    explicit QtMediaPlayer(QObject *parent = nullptr);

    void setFile(const QString &path) override;
    QString file() const override { return m_file; }
    void play() override;
    void stop() override;
    State state() const override;
    qint64 duration() const override;
    qint64 position() const override;

private:
    // A child of this object, deleted with it.
    QMediaPlayer *m_player = nullptr;
    QString m_file;
};

#endif // QTMEDIAPLAYER_H
