#ifndef PERSONALINFOWIDGET_H
#define PERSONALINFOWIDGET_H

#include "Tool/qbasedialog.h"

#include <QPointer>

class PersonProfileWidget;

// The user-profile window, one for the whole client.
class PersonalInfoWidget : public QBaseDialog
{
    Q_OBJECT

public:
    // Makes the window on first use (with that parent), loads the user and shows it.
    static void showPersonInfoWidgetById(const QString &userId, QWidget *parent);
    static void destroy();
    // The window while it exists, else null.
    static PersonalInfoWidget *instance() { return s_widget; }

    QString currentUserId() const;

private:
    explicit PersonalInfoWidget(QWidget *parent = nullptr);

    static QPointer<PersonalInfoWidget> s_widget;
    PersonProfileWidget *m_profile = nullptr;
};

#endif // PERSONALINFOWIDGET_H
