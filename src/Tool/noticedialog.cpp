/*
 * Builds a fixed-size popup, fills it with one notice and fetches the notice's icon in the
 * background. A press on the icon, subject, content or view button ends in onclicked(), which asks
 * the host for a web token; the callback then works out the final address and opens it through
 * UrlView. m_noticeUrl and m_awaitingToken link these steps, so setSubjectAndContent() has to run
 * before a click can lead anywhere.
 */
#include "noticedialog.h"

#include "Data/datamanager.h"
#include "Data/picturedecoder.h"
#include "Data/webapplicationservice.h"
#include "Network/loginvalues.h"
#include "Tool/toolhost.h"
#include "urlview.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

NoticeDialog::NoticeDialog(ToolHost &host)
    : QBaseDialog(nullptr)
    , m_host(host)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // With no parent to own it, the popup deletes itself on close, so it has to be created with
    // new.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *title = new QLabel(tr("NoticeMsg"), this);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setIndent(10);
    title->setFixedHeight(30);

    QPalette grey = QApplication::palette();
    grey.setColor(QPalette::All, QPalette::WindowText, Qt::darkGray);
    QPalette blue = QApplication::palette();
    blue.setColor(QPalette::All, QPalette::ButtonText, Qt::blue);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/Tool/bullen.png")));
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setFixedSize(60, 60);

    m_subjectLabel = new QLabel(this);
    m_subjectLabel->setTextFormat(Qt::PlainText);
    m_subjectLabel->setFont(QApplication::font());

    m_contentLabel = new QLabel(this);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setFont(QApplication::font());
    m_contentLabel->setPalette(grey);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_dateLabel = new QLabel(this);
    m_dateLabel->setFont(QApplication::font());
    m_dateLabel->setPalette(grey);
    m_dateLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_viewButton = new QToolButton(this);
    m_viewButton->setText(tr("ViewDetials"));
    m_viewButton->setAutoRaise(true);
    m_viewButton->setFocusPolicy(Qt::NoFocus);
    m_viewButton->setPalette(blue);
    m_viewButton->setFont(QApplication::font());

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame{border:1px solid #BBBBBB}"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_subjectLabel);
    texts->addWidget(m_contentLabel);
    texts->addWidget(m_dateLabel);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(5, 5, 5, 5);
    body->addWidget(m_iconLabel);
    body->addLayout(texts);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(3, 3, 3, 3);
    bottom->addStretch();
    bottom->addWidget(m_viewButton);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addLayout(body);
    column->addWidget(line);
    column->addLayout(bottom);

    // The move() below and the close button's place depend on this size: change them together.
    setFixedSize(265, 150);
    // The whole virtual desktop, all screens together.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // With the desktop's origin at 0,0 and 1920 by 1080 pixels this gives 1655,880: flush with the
    // right edge and, the popup being 150 high, 50 pixels above the bottom.
    move(desktop.width() - 265, desktop.height() - 200);

    // Stands outside the layouts, over the right end of the title, and is made after the title so
    // that it is stacked above it.
    auto *close = new QToolButton(this);
    close->setGeometry(240, 15, 10, 10);
    close->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/dlg_close.png)}"
        "QToolButton:hover{background:url(:/images/Tool/dlg_close_hower.png)}"
        "QToolButton:pressed{background:url(:/images/Tool/dlg_close_pressed.png)}"));
    connect(close, &QToolButton::released, this, &QWidget::close);

    connect(m_viewButton, &QToolButton::pressed, this, &NoticeDialog::onclicked);
    // Labels have no clicked signal, so eventFilter() watches them for presses.
    m_iconLabel->installEventFilter(this);
    m_subjectLabel->installEventFilter(this);
    m_contentLabel->installEventFilter(this);
}

// Cuts the texts to fit, remembers the address for a later click and starts the icon download; the
// built-in picture stays until onIconReady() replaces it.
void NoticeDialog::setSubjectAndContent(const QString &subject, const QDateTime &time,
                                        const QString &content, const QString &iconUrl,
                                        const QString &noticeUrl)
{
    // One set of metrics does for both labels, as the constructor gives both the application font;
    // a different font on either would need its own.
    const QFontMetrics metrics(m_subjectLabel->font());
    m_subjectLabel->setText(metrics.elidedText(subject, Qt::ElideRight, 200,
                                               Qt::TextSingleLine | Qt::TextShowMnemonic));
    m_contentLabel->setText(metrics.elidedText(content, Qt::ElideRight, 280,
                                               Qt::TextWordWrap | Qt::TextShowMnemonic));
    m_dateLabel->setText(time.toString(QStringLiteral("yyyy-M-d h:mm")));
    m_noticeUrl = noticeUrl;

    QNetworkReply *reply = m_host.networkAccessManager()->get(QNetworkRequest(QUrl(iconUrl)));
    DataManager::capDownload(reply);
    connect(reply, &QNetworkReply::finished, this, &NoticeDialog::onIconReady);
}

void NoticeDialog::onIconReady()
{
    // The reply is known only through sender(), so this slot works only as the target of a reply's
    // signal.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QImage image =
        PictureDecoder::fromData(DataManager::downloadedBytes(reply), m_iconLabel->size() * devicePixelRatioF());
    m_iconLabel->setPixmap(QPixmap::fromImage(
        image.scaled(m_iconLabel->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // Not a plain delete, as the reply is still emitting finished() at this point.
    reply->deleteLater();
}

bool NoticeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (watched == m_iconLabel || watched == m_subjectLabel || watched == m_contentLabel))
        onclicked();
    // False lets the label handle the press as usual.
    return false;
}

void NoticeDialog::onclicked()
{
    if (m_noticeUrl.isEmpty())
        return;
    // Clicks while the token is on its way open the page once.
    const bool asked = m_awaitingToken;
    // Set before the request: if the callback ran inside that call, setting the flag afterwards
    // would leave it true and block every later click.
    m_awaitingToken = true;
    if (!asked)
        m_host.requestWebToken(this, [this] { onOpenNoticeUrlByToken(); });
}

void NoticeDialog::onOpenNoticeUrlByToken()
{
    // Cleared before the address is judged, so that a click after a refused address asks for a
    // token again.
    m_awaitingToken = false;
    // Held to the same origins as a notice on the board.
    const QUrl url = WebApplicationService::noticeAddress(m_noticeUrl, m_host.loginValues());
    if (url.isValid())
        UrlView::openUrl(url, tr("Notice"), m_host.panelWindow());
}
