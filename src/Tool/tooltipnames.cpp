#include "tooltipnames.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace {

// The name last taken from the tip, to tell it from a name set by hand.
const char kNameFromTip[] = "velNameFromToolTip";

// A button that shows words is named by them; only a picture needs its tip.
bool showsNoText(const QAbstractButton *button)
{
    if (button->text().trimmed().isEmpty())
        return true;
    const auto *tool = qobject_cast<const QToolButton *>(button);
    return tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull();
}

QString plainTip(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

} // namespace

bool ToolTipNames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && showsNoText(button)) {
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
