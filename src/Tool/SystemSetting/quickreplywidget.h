#ifndef QUICKREPLYWIDGET_H
#define QUICKREPLYWIDGET_H

#include "Tool/SystemSetting/windowdrag.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>

class AppSettings;
class QListWidget;

// The editor of the quick-reply phrases that the chat pages offer; one for
// the client, built on first use and kept until the settings dialog goes.
class QuickReplyWidget : public QDialog
{
    Q_OBJECT

public:
    // The phrases are read from and saved to settings, given at the first call.
    static QuickReplyWidget *getInstance(QWidget *parent, AppSettings &settings);
    static void destroyInstance();

    static constexpr int MaxChars = 50;

    QListWidget *list() const { return m_list; }
    // The texts of the rows, in order, the empty ones included.
    QStringList rowTexts() const;

public slots:
    void onAdd();
    void onDelete();
    void onSave();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QuickReplyWidget(QWidget *parent, AppSettings &settings);
    void initList();
    void addRow(const QString &text);
    void clearNullItem();

    static QPointer<QuickReplyWidget> m_dialog;
    AppSettings &m_settings;
    QListWidget *m_list = nullptr;
    WindowDrag m_drag;
};

#endif // QUICKREPLYWIDGET_H
