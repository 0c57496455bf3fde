#ifndef CHATCOMPOSER_H
#define CHATCOMPOSER_H

#include "Chat/Expression/expressionwidget.h"

#include <QWidget>

class AppSettings;
class AudioRecordWidget;
class FontColorDialog;
class InPutTextBrowser;
class PictureDecodeService;

// The compose area of a chat page: the font bar and the voice recorder bar,
// both hidden until asked for, above the input box. The font bar follows
// the chat font of the settings; the emoticon panel shows the engine's
// pictures.
class ChatComposer : public QWidget
{
    Q_OBJECT

public:
    ChatComposer(AppSettings &settings, const EmoticonMap *emoticons, PictureDecodeService &pictures,
                 QWidget *parent = nullptr);

    InPutTextBrowser *input() const { return m_input; }
    FontColorDialog *fontBar() const { return m_fontBar; }
    AudioRecordWidget *recordBar() const { return m_recordBar; }

    // Shows the font bar on the chat font of the settings, or hides it.
    void showFontBar(bool show);
    // Opens the built-in emoticon panel below the given point; a pick goes
    // into the input box.
    ExpressionWidget *showEmoticons(const QPoint &globalPos);

private:
    void onFontPicked();

    AppSettings &m_settings;
    const EmoticonMap *m_emoticons;
    InPutTextBrowser *m_input = nullptr;
    FontColorDialog *m_fontBar = nullptr;
    AudioRecordWidget *m_recordBar = nullptr;
};

#endif // CHATCOMPOSER_H
