/*
 * Builds the small icon buttons of the chat tool bar. The function looks the tool's name up in a
 * constant table, gives the button the three pictures of the matching entry and then sets the size
 * and look that the buttons share.
 */
#include "chattoolbutton.h"

#include "Tool/basetoolbutton.h"
#include "Tool/sharedicon.h"

#include <QIcon>

namespace {

// Each tool's pictures by name, written out whole so that a check of the
// resources finds every one.
struct ToolImages
{
    const char *name;
    const char *normal;
    const char *hovered;
    const char *pressed;
};

// A new tool needs its row here. Names are compared with case: "QuickReply" finds its row,
// "quickreply" finds none.
const ToolImages kToolImages[] = {
    {"font", ":/images/Chat/font_normal.svg", ":/images/Chat/font_hover.svg", ":/images/Chat/font_pressed.svg"},
    {"expression", ":/images/Chat/expression_normal.svg", ":/images/Chat/expression_hover.svg",
     ":/images/Chat/expression_pressed.svg"},
    {"grab", ":/images/Chat/grab_normal.svg", ":/images/Chat/grab_hover.svg", ":/images/Chat/grab_pressed.svg"},
    {"voice", ":/images/Chat/voice_normal.svg", ":/images/Chat/voice_hover.svg", ":/images/Chat/voice_pressed.svg"},
    {"qianshou", ":/images/Chat/qianshou_normal.svg", ":/images/Chat/qianshou_hover.svg",
     ":/images/Chat/qianshou_pressed.svg"},
    {"QuickReply", ":/images/Chat/QuickReply_normal.svg", ":/images/Chat/QuickReply_hover.svg",
     ":/images/Chat/QuickReply_pressed.svg"},
    {"record", ":/images/Chat/record_normal.svg", ":/images/Chat/record_hover.svg",
     ":/images/Chat/record_pressed.svg"},
    {"zhiding", ":/images/Chat/zhiding_normal.svg", ":/images/Chat/zhiding_hover.svg",
     ":/images/Chat/zhiding_pressed.svg"},
};

} // namespace

BaseToolButton *chatToolButton(QWidget *parent, const QString &tip, const QString &image, bool checkable)
{
    auto *button = new BaseToolButton(parent);
    // Without a match the loop ends with no icon set and the rest still applies, so a caller can
    // set pictures of its own, as the group page does for its message setting button.
    for (const ToolImages &images : kToolImages) {
        if (image != QLatin1String(images.name))
            continue;
        button->setIcon(SharedIcon::of(QLatin1String(images.normal), QLatin1String(images.hovered),
                                       QLatin1String(images.pressed)));
        break;
    }
    button->setIconSize(QSize(16, 16));
    // The same 16 pixels as the icon, so no layout can stretch the button and leave a margin
    // around the picture.
    button->setFixedSize(16, 16);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(tip);
    return button;
}
