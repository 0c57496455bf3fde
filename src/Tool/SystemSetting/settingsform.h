#ifndef SETTINGSFORM_H
#define SETTINGSFORM_H

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The settings pages' shared way of placing and styling their widgets.
namespace SettingsForm {

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <typename T>
T *placed(T *widget, int x, int y)
{
    widget->move(x, y);
    widget->adjustSize();
    return widget;
}

// The x just right of a widget, so a row follows its texts in any language.
inline int after(const QWidget *widget, int gap = 6)
{
    return widget->x() + widget->width() + gap;
}

QLabel *label(QWidget *page, const char *name, const QString &text, int x, int y, int width = 0);
QPushButton *pageButton(QWidget *page, const char *name, const QString &text, int x, int y);
void setupTable(QTableWidget *table);
QLineEdit *cellEdit(QLineEdit *edit);
extern const char kCellButtonStyle[];

} // namespace SettingsForm

#endif // SETTINGSFORM_H
