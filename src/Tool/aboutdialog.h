#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include "qbasedialog.h"

#include <QPoint>

class QFrame;

// The single frameless About box of the tray menu; dragged by its banner.
class AboutDialog : public QBaseDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    static AboutDialog *m_dialog;
    static void destoryInstance();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *m_banner = nullptr;
    bool m_dragging = false;
    QPoint m_lastPos;
};

#endif // ABOUTDIALOG_H
