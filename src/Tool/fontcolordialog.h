#ifndef FONTCOLORDIALOG_H
#define FONTCOLORDIALOG_H

#include <QColor>
#include <QFrame>

#include <memory>

class AppSettings;

namespace Ui {
class FontColorDialog;
}

// The font bar above a chat page's input box: a family list and a size list.
// A user's pick emits operated(); the page then stores the chat font.
class FontColorDialog : public QFrame
{
    Q_OBJECT

public:
    // The family the user chose last is read from settings, when given.
    explicit FontColorDialog(AppSettings *settings, QWidget *parent = nullptr);
    ~FontColorDialog() override;

    QString fontFamily() const;
    int pointSize() const;
    // Neither emits operated().
    void setFontSize(int size);
    void setFont(const QString &family);

    void setCurrentColor(const QColor &color) { m_color = color; }
    QColor currentColor() const { return m_color; }

signals:
    void operated();

private:
    std::unique_ptr<Ui::FontColorDialog> m_ui;
    int m_baseSize = 0;
    int m_step = 0;
    QColor m_color;
};

#endif // FONTCOLORDIALOG_H
