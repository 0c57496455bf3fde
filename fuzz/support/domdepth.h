#ifndef DOMDEPTH_H
#define DOMDEPTH_H

#include <QDomDocument>
#include <QPair>
#include <QVector>

namespace Fuzz {

// Deepest element of the document (its root is 1), counted without recursing.
inline int domDepth(const QDomDocument &document)
{
    int deepest = 0;
    QVector<QPair<QDomNode, int>> open{{document.documentElement(), 1}};
    while (!open.isEmpty()) {
        const QPair<QDomNode, int> top = open.takeLast();
        if (top.first.isNull())
            continue;
        deepest = qMax(deepest, top.second);
        for (QDomNode child = top.first.firstChild(); !child.isNull(); child = child.nextSibling())
            if (child.isElement())
                open.append({child, top.second + 1});
    }
    return deepest;
}

} // namespace Fuzz

#endif // DOMDEPTH_H
