// The view's anchors and link cards: web addresses, local files, and the
// view's own actions (download, cancel, resend, web page).
#include "styletextbrowser.h"

#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Network/filesocketforchat.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/linkcard.h"
#include "Text/styledocumentlayout.h"
#include "View/viewlog.h"

#include <QDesktopServices>
#include <QDomDocument>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QSize cardSize(270, 104);

QString (*saveFileChooser)(QWidget *, const QString &, bool) = FileOpening::chooseSaveFile;

} // namespace

void StyleTextBrowser::setSaveFileChooser(QString (*choose)(QWidget *, const QString &, bool))
{
    saveFileChooser = choose ? choose : FileOpening::chooseSaveFile;
}

void StyleTextBrowser::onOpenLink(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (!QFileInfo::exists(path) || (!openLocalFile(path) && !isRiskyToOpen(path))) {
            if (m_context.windows.warn)
                m_context.windows.warn(nullptr, tr("File is not exsit!"));
        }
        return;
    }
    LinkAnchor anchor;
    if (!LinkAnchor::parse(url, &anchor)) {
        const QUrl link = LinkCard::openableLink(url);
        if (!link.isEmpty())
            QDesktopServices::openUrl(link);
        return;
    }
    switch (anchor.action) {
    case LinkDownload:
        downloadLinked(anchor);
        return;
    case LinkCancel:
        cancelLinked(anchor);
        return;
    case LinkResend:
        resendLinked(anchor);
        return;
    case LinkWebPage: {
        const WebLinkData link = anchor.webLink();
        if (m_context.windows.openWebPage)
            m_context.windows.openWebPage(link.title, QUrl(link.url), qMax(0, link.width), qMax(0, link.height));
        return;
    }
    default:
        return;
    }
}

void StyleTextBrowser::downloadLinked(const LinkAnchor &anchor)
{
    const FileLinkData link = anchor.fileLink();
    QString target;
    if (link.path == FileLinkData::AskWhereToSave) {
        const QString proposed = QStringLiteral("%1/%2").arg(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), link.file);
        target = saveFileChooser(this, proposed, link.folder);
        if (target.isEmpty())
            return;
    } else {
        AppSettings *settings = m_context.settings;
        const QString folder = settings ? settings->downloadPath()
                                        : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        target = downloadTarget(folder, link.file);
    }
    const struct_DownInfo info = link.downInfo();
    // The save dialog asked before a file of that name is replaced.
    beginDownload(info, target,
                  link.path == FileLinkData::AskWhereToSave ? ReplaceExisting : KeepExisting);
}

void StyleTextBrowser::cancelLinked(const LinkAnchor &anchor)
{
    QTextFrame *frame = frameOf(anchor.data);
    if (!frame)
        return;
    if (frame->frameFormat().hasProperty(MsgProgress)) {
        for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
            if (it.key()->transferId == anchor.data) {
                it.key()->cancelRequested = true;
                break;
            }
        }
        return;
    }
    replaceByTip(frame, tr("File transfer canceled"));
    m_msgFrames.remove(anchor.data);
}

void StyleTextBrowser::resendLinked(const LinkAnchor &anchor)
{
    if (anchor.msgId.isEmpty() || anchor.path.isEmpty())
        return;
    QTextFrame *card = frameOf(anchor.msgId);
    if (!card)
        return;
    QTextFrameFormat format = card->frameFormat();
    const int kind = format.property(MsgKind).toInt();
    // Only an own file card sends again, and only while it is not sending.
    if (messageSide(format) != SideOwn || (kind != KindFile && kind != KindFolder)
        || format.hasProperty(MsgProgress))
        return;
    format.setProperty(MsgState, int(MessageState::ReadElsewhere));
    format.setProperty(MsgStatusText, anchor.path);
    format.setProperty(MsgProgress, 0);
    card->setFrameFormat(format);
    clearFrameText(card);
    QTextCursor cursor(card);
    writeLink(cursor, linkFormat(false), tr("Cancel"), LinkAnchor::cancelHref(anchor.msgId));
    FileSocketForChat *transfer = createChatTransfer(m_context.transfers, anchor.msgId, this);
    m_transfers.insert(transfer, card);
    connect(transfer, &QThread::finished, this, &StyleTextBrowser::onThreadFinished);
    transfer->upload(anchor.path, format.property(MsgCardName).toString(), newMessageFileId(), false);
    startCheckTimer();
}

QImage StyleTextBrowser::drawLinkCard(const QImage &icon, const QString &title, const QString &desc, int lineWidth)
{
    const int r = qMax(1, qGuiApp ? int(qGuiApp->devicePixelRatio()) : 1);
    QImage image(qRound(270.0 * r), qRound(104.0 * r), QImage::Format_ARGB32);
    image.setDevicePixelRatio(r);
    image.fill(QColor(255, 255, 255, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!icon.isNull())
        painter.drawImage(QRect(0, 34, 60, 60),
                          icon.scaled(qRound(60.0 * r), qRound(60.0 * r), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
    QFont font = QGuiApplication::font();
    const int p = qMax(1, font.pointSize());
    font.setPointSize(p + (p / 7) * 2);
    font.setWeight(63);
    painter.setFont(font);
    painter.setPen(QColor(51, 51, 51));
    painter.drawText(QRect(0, 0, 263, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, 263));

    font.setPointSize(p);
    font.setWeight(50);
    painter.setFont(font);
    LinkCard::drawDescription(&painter, &image, desc, font, lineWidth, QRect(66, 30, 270 - 66, 73));
    return image;
}

QTextFrame *StyleTextBrowser::addLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QImage &icon,
                                             const QString &title, const QString &desc, const QString &target,
                                             const QString &ext, const QString &msgId, const QString &senderId,
                                             const QDateTime &time, bool side)
{
    checkTime(cursor, time, lastTime);
    QTextFrameFormat format =
        messageCardFormat(KindLink, m_isGroup ? 20 : 2, msgId, senderId, time, side, title, target);
    format.setProperty(MsgFileId, desc);
    QTextFrame *frame = cursor.insertFrame(format);
    if (!msgId.isEmpty() && !m_msgFrames.contains(msgId))
        m_msgFrames.insert(msgId, frame);

    const QImage picture = drawLinkCard(icon, title, desc, 196);
    WebLinkData link;
    link.url = target;
    link.title = title;
    link.width = 900;
    link.height = 640;
    const QJsonObject sizes = QJsonDocument::fromJson(ext.toUtf8()).object();
    if (sizes.contains(QStringLiteral("win_width")))
        link.width = sizes.value(QStringLiteral("win_width")).toInt();
    if (sizes.contains(QStringLiteral("win_height")))
        link.height = sizes.value(QStringLiteral("win_height")).toInt();
    document()->addResource(QTextDocument::ImageResource, QUrl(msgId), picture);
    QTextImageFormat image;
    image.setName(msgId);
    image.setWidth(cardSize.width());
    image.setHeight(cardSize.height());
    image.setProperty(MsgKind, KindLink);
    image.setAnchor(true);
    image.setAnchorHref(LinkAnchor::webPageHref(link));
    cursor.insertImage(image);
    cursor.movePosition(QTextCursor::Down);
    return frame;
}

void StyleTextBrowser::appendLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                         const QString &senderId, const QDateTime &time, const QString &,
                                         const QString &body, MessageState::State, int)
{
    QDomDocument doc;
    BoundedXml::setContent(doc, body, lcView());
    const LinkCard::Fields app = LinkCard::readFields(doc.documentElement(), QLatin1String("target"));
    QTextFrame *card = addLinkMessage(cursor, lastTime, QImage(QStringLiteral(":/images/Main/plugin.png")),
                                      app.title, app.desc, app.address, app.ext, msgId, senderId, time, false);
    startIconDownload(app.icon, card);
}

void StyleTextBrowser::startIconDownload(const QString &address, QTextFrame *card)
{
    const QUrl url(address);
    QNetworkAccessManager *network = m_context.network;
    if (!LinkCard::isWebUrl(url) || !network) {
        // An icon that cannot be fetched from the web ends like a failed one.
        QPointer<QTextFrame> guarded(card);
        QTimer::singleShot(0, this, [this, guarded] {
            if (isLiveFrame(guarded))
                redrawLinkCard(guarded, QImage());
        });
        return;
    }
    QNetworkReply *reply = LinkCard::requestIcon(network, url, MaxIconBytes);
    m_iconLoaders.insert(reply, card);
    connect(reply, &QNetworkReply::finished, this, &StyleTextBrowser::onIconReady);
}

void StyleTextBrowser::redrawLinkCard(QTextFrame *card, const QImage &icon)
{
    const QTextFrameFormat format = card->frameFormat();
    const QImage picture = drawLinkCard(icon, format.property(MsgCardName).toString(),
                                        format.property(MsgFileId).toString(), 199);
    document()->addResource(QTextDocument::ImageResource, QUrl(format.property(MsgId).toString()), picture);
    const QRectF r = m_layout->frameBoundingRect(card);
    emit m_layout->update(r);
    viewport()->update();
}

void StyleTextBrowser::onIconReady()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (!m_iconLoaders.contains(reply))
        return;
    QTextFrame *card = m_iconLoaders.take(reply);
    if (!isLiveFrame(card))
        return;
    redrawLinkCard(card, LinkCard::readIcon(reply, MaxIconBytes));
}
