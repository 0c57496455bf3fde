#include "qbasedialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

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
    case Qt::Key_Enter:
        // Kept from QDialog, whose default button would close the dialog.
        event->ignore();
        return;
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        else if (m_closesOnEscape)
            close();
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
