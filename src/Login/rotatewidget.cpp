/*
 * Hosts both login pages in one stack and acts on their signals. The constructor creates the stack
 * before initRotateWindow fills it, then lays it out edge to edge. Both pages are wired alike:
 * rotateWindow steps to the next page, sgnMove shifts the whole window, and closeWindow closes it
 * or quits the program. The window has no system frame and a translucent background, so paintEvent
 * draws the white ground itself.
 */
#include "rotatewidget.h"

#include "logindialog.h"
#include "networkcfgdlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

RotateWidget::RotateWidget(AppSettings &settings, SessionController &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Frameless, so no one sees it: the name a screen reader gives the window.
    setWindowTitle(tr("Login"));
    m_pages = new QStackedWidget(this);
    initRotateWindow(settings, session);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Style sheets pass down to child widgets, so these rules reach both pages.
    setStyleSheet(QStringLiteral(
        "QLineEdit{border:none;background:rgba(255,255,255,0)}"
        "QFrame#Work_Line{border:1px solid #bedff8}"
        "QLabel{font-size:16px}QPushButton{font-size:16px}"));
}

void RotateWidget::initRotateWindow(AppSettings &settings, SessionController &session)
{
    m_loginPage = new LoginDialog(settings, session, m_pages);
    connect(m_loginPage, &LoginDialog::rotateWindow, this, &RotateWidget::onRotateWindow);
    connect(m_loginPage, &LoginDialog::closeWindow, this, &RotateWidget::onClose);
    connect(m_loginPage, &LoginDialog::sgnMove, this, &RotateWidget::onMove);

    m_networkPage = new NetworkCfgDlg(settings, m_pages);
    connect(m_networkPage, &NetworkCfgDlg::rotateWindow, this, &RotateWidget::onRotateWindow);
    connect(m_networkPage, &NetworkCfgDlg::closeWindow, this, &RotateWidget::onClose);
    connect(m_networkPage, &NetworkCfgDlg::sgnMove, this, &RotateWidget::onMove);

    m_pages->addWidget(m_loginPage);
    m_pages->addWidget(m_networkPage);
    m_pages->setCurrentWidget(m_loginPage);
    // The size is read once from the login page, which must have its size by now; the network page
    // gets the same room.
    setFixedSize(m_loginPage->size());
}

void RotateWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), 2, 2);
    painter.fillPath(shape, Qt::white);
}

void RotateWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape would hide the window and leave the program running unseen.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RotateWidget::onRotateWindow()
{
    // With two pages, index 0 goes to 1; from 1 the sum is 2, not below the count, so it wraps to
    // 0.
    const int next = m_pages->currentIndex() + 1;
    m_pages->setCurrentIndex(next < m_pages->count() ? next : 0);
}

void RotateWidget::onMove(int dx, int dy)
{
    move(pos() + QPoint(dx, dy));
}

void RotateWidget::onClose(bool keepRunning)
{
    if (keepRunning)
        close();
    else
        QCoreApplication::quit();
}
