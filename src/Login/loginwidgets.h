#ifndef LOGINWIDGETS_H
#define LOGINWIDGETS_H

class QFrame;
class QLabel;
class QString;
class QWidget;

// The small pieces both faces of the login window are built from.
namespace LoginWidgets {

// A field caption in the login window's muted grey.
QLabel *greyLabel(const QString &text, QWidget *parent);
// The thin line under an input field.
QFrame *separator(QWidget *parent);

} // namespace LoginWidgets

#endif // LOGINWIDGETS_H
