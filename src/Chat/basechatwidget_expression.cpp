// The emoticon popup of a chat page and what it reports about custom faces.
#include "basechatwidget.h"

#include "Chat/Expression/customfaceadder.h"
#include "Chat/Expression/myexpressionwidget.h"
#include "Tool/qbasemessagebox.h"

#include <QApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// Subclasses provide the slots that take a picked face; a page without one
// simply ignores that kind of pick.
void connectByName(QObject *sender, const char *signal, QObject *receiver, const char *slot)
{
    // indexOfSignal and indexOfSlot want the normalized signature, without spaces or const
    // references, and return -1 when there is no match. metaObject() is virtual, so a slot
    // declared in the page's own subclass is found although the receiver is passed as a QObject.
    const int signalIndex = sender->metaObject()->indexOfSignal(signal);
    const int slotIndex = receiver->metaObject()->indexOfSlot(slot);
    if (signalIndex < 0 || slotIndex < 0)
        return;
    QObject::connect(sender, sender->metaObject()->method(signalIndex), receiver,
                     receiver->metaObject()->method(slotIndex));
}

} // namespace

MyExpressionWidget *BaseChatWidget::expressionPopup() const
{
    return m_expression;
}

void BaseChatWidget::onExpressionPressed()
{
    // sender() is null when this is called directly instead of by a signal, and then nothing
    // changes.
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    // Kept so that hideExpression() can uncheck the same button later.
    m_expressionButton = button;
    // The press completes the click at once, so the button shows its new
    // state and no pressed or hover look while the popup is up.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);

    // The old popup goes on every press, so there is at most one at a time. If the button ends up
    // unchecked, this press only closed it.
    if (m_expression)
        m_expression->deleteLater();
    m_expression = nullptr;
    if (!button->isChecked())
        return;

    auto *popup = new MyExpressionWidget(*m_engine, this);
    m_expression = popup;
    // These two slots are connected before onExpressionHide, and slots run in the order of
    // connection, so the pick is inserted before the popup's closing is scheduled.
    connectByName(popup, "expressionSelected(QString,QString)", this, "onExpressionSelected(QString,QString)");
    connectByName(popup, "customExpressionSelected(QString)", this, "oncustomExpressionSelected(QString)");
    connect(popup, &MyExpressionWidget::deleteFace, this, &BaseChatWidget::onDeleteFaceSlot);
    connect(popup, &MyExpressionWidget::expressionSelected, this, &BaseChatWidget::onExpressionHide);
    connect(popup, &MyExpressionWidget::customExpressionSelected, this, &BaseChatWidget::onExpressionHide);
    connect(popup, &MyExpressionWidget::sgnHide, this, &BaseChatWidget::onExpressionHide);
    connect(popup, &MyExpressionWidget::sgnfaceExist, this, &BaseChatWidget::onAddfaceExist);
    connect(popup, &MyExpressionWidget::sgnfaceAdding, this, &BaseChatWidget::onAddfaceAdding);

    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // The popup stands above the button with a gap of 10. With the button at y 600 and a hint
    // height of 300 its top is at 290. The size hint serves because the popup has not been laid
    // out yet.
    popup->move(corner.x(), corner.y() - popup->sizeHint().height() - 10);
    popup->show();
    popup->activateWindow();
    popup->setFocus(Qt::OtherFocusReason);
}

void BaseChatWidget::onExpressionHide()
{
    // Several signals may ask for the same closing; the later timers find m_expression null and do
    // nothing. With the page as context, a timer dies with it.
    QTimer::singleShot(ExpressionHideMsecs, this, &BaseChatWidget::hideExpression);
}

void BaseChatWidget::hideExpression()
{
    if (!m_expression)
        return;
    // setChecked() emits toggled but neither pressed nor clicked.
    if (m_expressionButton)
        m_expressionButton->setChecked(false);
    m_expression->deleteLater();
    m_expression = nullptr;
}

void BaseChatWidget::onAddfaceExist()
{
    QBaseMessageBox::tell(this, tr("Custom expressions already exist"), QBaseMessageBox::warn);
}

void BaseChatWidget::onAddfaceAdding(CustomFaceAdder *adder)
{
    connect(adder, &CustomFaceAdder::finished, this, [this](bool ok) {
        if (ok)
            return;
        // The message waits for the event loop, so the adder's finished signal has been fully
        // delivered before a box opens.
        QTimer::singleShot(0, this, [this] {
            QBaseMessageBox::tell(this, tr("The picture could not be added as a custom expression."),
                                  QBaseMessageBox::warn);
        });
    });
}
