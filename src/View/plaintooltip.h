#ifndef PLAINTOOLTIP_H
#define PLAINTOOLTIP_H

#include <QString>
#include <QTextDocument>

// A tool tip guesses rich text from a tag, as a label does, and has no
// format of its own: a text from outside that looks like markup is handed
// over as markup that shows it as it is.
inline QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

#endif // PLAINTOOLTIP_H
