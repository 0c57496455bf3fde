/*
 * Stacks the font bar, the recorder bar and the input box in one column and wires them to the
 * settings. A font choice travels both ways: showFontBar() reads the settings into the bar, and
 * onFontPicked() writes the bar's choice back. Emoticon picks go straight from the panel into the
 * input box.
 */
#include "chatcomposer.h"

#include "Chat/Expression/expressionwidget.h"
#include "Data/appsettings.h"
#include "Platform/mediamodule.h"
#include "Text/inputtextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/fontcolordialog.h"

#include <QVBoxLayout>

ChatComposer::ChatComposer(AppSettings &settings, const EmoticonMap *emoticons, PictureDecodeService &pictures,
                           QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_emoticons(emoticons)
{
    m_fontBar = new FontColorDialog(&m_settings, this);
    m_fontBar->hide();
    // The recorder bar gets a function, not a value, so the media module's state can be asked for
    // later than construction.
    m_recordBar = new AudioRecordWidget(m_settings, [] { return MediaModule::loaded(); }, this);
    m_recordBar->hide();
    m_input = new InPutTextBrowser(pictures, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_fontBar);
    layout->addWidget(m_recordBar);
    layout->addWidget(m_input);
    connect(m_fontBar, &FontColorDialog::operated, this, &ChatComposer::onFontPicked);
    connect(m_recordBar, &AudioRecordWidget::closed, m_recordBar, &QWidget::hide);
}

void ChatComposer::showFontBar(bool show)
{
    if (show) {
        // Read afresh at each showing, so a change made elsewhere in the settings is picked up.
        // Hiding leaves the bar's values alone.
        QString family;
        int size = 0;
        m_settings.getTextInfo(family, size);
        m_fontBar->setFontSize(size);
        m_fontBar->setFont(family);
    }
    m_fontBar->setVisible(show);
}

void ChatComposer::onFontPicked()
{
    m_settings.setTextInfo(m_fontBar->fontFamily(), m_fontBar->pointSize());
}

ExpressionWidget *ChatComposer::showEmoticons(const QPoint &globalPos)
{
    auto *panel = new ExpressionWidget(this, m_emoticons);
    // The panel deletes itself when closed, so a caller must not keep the returned pointer beyond
    // that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &ExpressionWidget::expressionSelected, m_input,
            [this](const QString &code, const QString &picture) { m_input->insertGif(code, picture); });
    panel->move(globalPos);
    panel->show();
    return panel;
}
