#include "qbasedialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>

namespace {

bool pressable(const QAbstractButton *button)
{
    return button && button->isVisible() && button->isEnabled();
}

} // namespace

QBaseDialog::QBaseDialog(QWidget *parent)
    : QDialog(parent)
{
}

void QBaseDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
}

QPoint QBaseDialog::centredOnPrimaryScreen(const QSize &size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QPoint centre = screen ? screen->geometry().center() : QPoint();
    return QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
}

void QBaseDialog::pupupShow()
{
    resize(sizeHint());
    setGeometry(QRect(centredOnPrimaryScreen(size()), size()));
    show();
}

void QBaseDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Never QDialog's default button, which it picks by itself among any
        // push buttons. A focused auto-default button has pressed itself
        // already; other buttons (tool buttons, no auto-default) leave
        // Return to their window, which presses them here.
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        if (focused && (qobject_cast<QCheckBox *>(focused) || qobject_cast<QRadioButton *>(focused)))
            focused = nullptr;
        if (pressable(focused))
            focused->click();
        else if (pressable(m_acceptButton))
            m_acceptButton->click();
        event->ignore();
        return;
    }
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        else if (pressable(m_cancelButton))
            m_cancelButton->click();
        else if (m_closesOnEscape)
            close();
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
