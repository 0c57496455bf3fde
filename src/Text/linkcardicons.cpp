#include "linkcardicons.h"

#include "Text/linkcard.h"
#include "Text/messageframeproperty.h"

#include "Data/picturedecodeservice.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

void startTimeout(QObject *context, int msecs, std::function<void()> expire)
{
    QTimer::singleShot(msecs, context, std::move(expire));
}

LinkCardIcons::TimeoutStart timeoutStart = startTimeout;

} // namespace

void LinkCardIcons::setTimeoutStart(TimeoutStart start)
{
    timeoutStart = start ? start : startTimeout;
}

LinkCardIcons::LinkCardIcons(QTextEdit &view, QNetworkAccessManager *network,
                             std::function<bool(const QUrl &)> companyOrigin, CardPainter paint,
                             PictureDecodeService &pictures, const QSize &iconSize)
    : m_view(view)
    , m_network(network)
    , m_companyOrigin(std::move(companyOrigin))
    , m_paint(std::move(paint))
    , m_pictures(pictures)
    , m_iconSize(iconSize)
{
}

LinkCardIcons::~LinkCardIcons()
{
    const QList<QNetworkReply *> replies = m_replies.keys();
    m_replies.clear();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void LinkCardIcons::fetch(const QString &address, QTextFrame *card)
{
    const QUrl url(address);
    QPointer<QTextFrame> guarded(card);
    // No server of the sender's choosing is asked, not even another port of
    // a company host: it would learn who read the message and when.
    if (!m_network || !LinkCard::isWebUrl(url) || !m_companyOrigin || !m_companyOrigin(url)) {
        // Nothing will come; the card ends as a failed fetch ends, from the
        // event loop.
        QTimer::singleShot(0, this, [this, guarded] { redraw(guarded, QImage()); });
        return;
    }
    QNetworkReply *reply = LinkCard::requestIcon(m_network, url, MaxIconBytes);
    m_replies.insert(reply, guarded);
    // A server that never answers must not keep the placeholder for good.
    timeoutStart(reply, TimeoutMsecs, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this, &LinkCardIcons::onFinished);
}

void LinkCardIcons::onFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (!m_replies.contains(reply))
        return;
    const QPointer<QTextFrame> card = m_replies.take(reply);
    if (!isShown(card))
        return;
    const QByteArray icon = LinkCard::readIcon(reply, MaxIconBytes);
    if (icon.isEmpty()) {
        redraw(card, QImage());
        return;
    }
    // Decoded off the window's thread at the size the card draws it; a card
    // gone meanwhile takes nothing.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    ++m_decoding;
    m_pictures.decodeData(
        icon, m_iconSize * ratio, this,
        [this, card](const QImage &image) {
            --m_decoding;
            redraw(card, image);
        },
        qint64(LinkCard::MaxIconSide) * LinkCard::MaxIconSide);
}

bool LinkCardIcons::isShown(const QTextFrame *card) const
{
    // A frame taken out of the document ("Clear Screen", a withdrawal) may
    // outlive its place for a while; only one its parents still hold counts.
    const QTextDocument *document = m_view.document();
    if (!card || card->document() != document)
        return false;
    for (const QTextFrame *frame = card; frame != document->rootFrame(); frame = frame->parentFrame()) {
        const QTextFrame *parent = frame->parentFrame();
        if (!parent || !parent->childFrames().contains(const_cast<QTextFrame *>(frame)))
            return false;
    }
    return card != document->rootFrame();
}

void LinkCardIcons::redraw(QTextFrame *card, const QImage &icon)
{
    if (!isShown(card))
        return;
    const QTextFrameFormat format = card->frameFormat();
    QTextDocument *document = m_view.document();
    document->addResource(QTextDocument::ImageResource, QUrl(format.property(MsgId).toString()),
                          m_paint(icon, format.property(MsgCardName).toString(),
                                  format.property(MsgFileId).toString()));
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    emit layout->update(layout->frameBoundingRect(card));
    m_view.viewport()->update();
}
