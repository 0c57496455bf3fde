#ifndef COMBOBOXACCESSIBLE_H
#define COMBOBOXACCESSIBLE_H

#include <QAccessibleWidget>

class QComboBox;

// A combo box as a screen reader meets it: named by what it chooses (its
// accessible name, else the label whose buddy it is), its value the entry
// it shows. Qt's own interface names one on Linux by its value ("Male"),
// which says nothing of the question.
class ComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(QComboBox *box);
    // Answers for every combo box; installed at start.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *comboBox() const;
};

// Names box for a screen reader: by name when given, else by its label
// (the QLabel whose buddy it is).
void nameComboBox(QComboBox *box, const QString &name = QString());

#endif // COMBOBOXACCESSIBLE_H
