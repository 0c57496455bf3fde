#ifndef LINKCARDICONS_H
#define LINKCARDICONS_H

#include "Network/fieldbounds.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTextFrame>

#include <functional>

class PictureDecodeService;
class QNetworkAccessManager;
class QNetworkReply;
class QTextEdit;

// The icons of a view's link cards. A card shows the built-in icon until its
// own is fetched; then it is drawn again with what the fetch brought: the
// icon, or no icon when the fetch failed, brought no picture or one too
// large, did not end within the time-out, or could not start (no network,
// an address other than http or https, a host other than the company's own
// servers, which is never asked). No card keeps the built-in icon as if its
// own were still on the way.
class LinkCardIcons : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxIconBytes = FieldBounds::IconBytes;
    static constexpr int TimeoutMsecs = 15000;
    // A card's picture from its icon, title and description.
    using CardPainter = std::function<QImage(const QImage &icon, const QString &title, const QString &desc)>;

    // The cards are frames of view's document; without a network nothing is
    // fetched, nor from anywhere but where companyOrigin says. Icons are
    // decoded on pictures' worker at iconSize (logical pixels) on the screen.
    LinkCardIcons(QTextEdit &view, QNetworkAccessManager *network, std::function<bool(const QUrl &)> companyOrigin,
                  CardPainter paint, PictureDecodeService &pictures, const QSize &iconSize);
    // Fetches still running stop.
    ~LinkCardIcons() override;

    void fetch(const QString &address, QTextFrame *card);
    // Fetches not yet drawn: on the network or being decoded.
    int runningFetches() const { return m_replies.size() + m_decoding; }

    // Starts the time-out of one fetch: expire runs once msecs have passed,
    // unless context is gone by then. Tests replace it to end fetches when
    // they choose; null restores the timer.
    using TimeoutStart = void (*)(QObject *context, int msecs, std::function<void()> expire);
    static void setTimeoutStart(TimeoutStart start);

private slots:
    void onFinished();

private:
    bool isShown(const QTextFrame *card) const;
    void redraw(QTextFrame *card, const QImage &icon);

    QTextEdit &m_view;
    QNetworkAccessManager *m_network;
    std::function<bool(const QUrl &)> m_companyOrigin;
    CardPainter m_paint;
    PictureDecodeService &m_pictures;
    QSize m_iconSize;
    QMap<QNetworkReply *, QPointer<QTextFrame>> m_replies;
    int m_decoding = 0;
};

#endif // LINKCARDICONS_H
