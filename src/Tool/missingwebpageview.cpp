/*
 * Puts a centred, selectable message where the page would be; load() keeps the address whole for
 * requestedUrl() and shortens only the copy put into the text.
 */
#include "missingwebpageview.h"

#include <QLabel>
#include <QVBoxLayout>

MissingWebPageView::MissingWebPageView(QWidget *parent)
    : WebPageView(parent)
    , m_label(new QLabel(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

void MissingWebPageView::load(const QUrl &url)
{
    m_url = url;
    m_label->setText(tr("The web page cannot be shown here because the web module is missing:\n%1")
                         .arg(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                  .toDisplayString()));
}
