#ifndef VIEWOPTIONS_H
#define VIEWOPTIONS_H

#include <QListView>

// What a list view hands its delegate, for a row or for the view as a whole.
class ViewOptions : public QListView
{
public:
    static QStyleOptionViewItem of(const QListView *view) { return (view->*(&ViewOptions::viewOptions))(); }
    static QStyleOptionViewItem of(const QListView *view, const QModelIndex &index)
    {
        QStyleOptionViewItem option = of(view);
        option.rect = view->visualRect(index);
        return option;
    }
};

#endif // VIEWOPTIONS_H
