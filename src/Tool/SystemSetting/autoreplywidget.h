#ifndef AUTOREPLYWIDGET_H
#define AUTOREPLYWIDGET_H

#include "Tool/SystemSetting/windowdrag.h"
#include "Tool/qbasedialog.h"

#include <QPoint>

class AppSettings;
class QLineEdit;

// The editor of the three automatic replies (away, busy, do not disturb);
// built for one showing and deleted when it closes. "Save" puts the texts
// that are not blank into the settings' memory.
class AutoReplyWidget : public QBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MaxChars = 50;

    // The texts are saved into settings.
    AutoReplyWidget(AppSettings &settings, const QString &away, const QString &busy, const QString &disturb,
                    QWidget *parent);

    // Away, busy and do not disturb, in that order.
    QLineEdit *field(int i) const { return m_fields[i]; }

public slots:
    void onSave();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    AppSettings &m_settings;
    QLineEdit *m_fields[3] = {};
    WindowDrag m_drag;
};

#endif // AUTOREPLYWIDGET_H
