#include "tooltipnames.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// The name last taken from the tip, to tell it from a name set by hand.
const char kNameFromTip[] = "velNameFromToolTip";

QString plainTip(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

} // namespace

bool ToolTipNames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            const QString name = button->accessibleName();
            if (name.isEmpty() || name == button->property(kNameFromTip).toString()) {
                const QString tip = plainTip(button->toolTip()).simplified();
                button->setAccessibleName(tip);
                button->setProperty(kNameFromTip, tip);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
