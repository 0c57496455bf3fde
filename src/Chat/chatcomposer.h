#ifndef CHATCOMPOSER_H
#define CHATCOMPOSER_H

#include <QWidget>

class AudioRecordWidget;
class ExpressionWidget;
class FontColorDialog;
class InPutTextBrowser;

// The compose area of a chat page: the font bar and the voice recorder bar,
// both hidden until asked for, above the input box.
class ChatComposer : public QWidget
{
    Q_OBJECT

public:
    explicit ChatComposer(QWidget *parent = nullptr);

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

    InPutTextBrowser *m_input = nullptr;
    FontColorDialog *m_fontBar = nullptr;
    AudioRecordWidget *m_recordBar = nullptr;
};

#endif // CHATCOMPOSER_H
