#ifndef BULDTHREADPROGRSSBAR_H
#define BULDTHREADPROGRSSBAR_H

#include "Tool/qbasedialog.h"

class QProgressBar;

// The modal progress of one transfer thread, 0 to 1000. No key and no
// window button closes it; the caller connects the thread's finished() to
// reject().
class buldThreadProgrssBar : public QBaseDialog
{
    Q_OBJECT

public:
    explicit buldThreadProgrssBar(QWidget *parent = nullptr);
    ~buldThreadProgrssBar() override;

    int value() const;

public slots:
    void onValueChange(uint value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
};

#endif // BULDTHREADPROGRSSBAR_H
