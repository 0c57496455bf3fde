#include "personalinfowidget.h"

#include "personprofilewidget.h"

#include <QVBoxLayout>

QPointer<PersonalInfoWidget> PersonalInfoWidget::s_widget;

PersonalInfoWidget::PersonalInfoWidget(QWidget *parent)
    : QBaseDialog(parent)
{
    setClosesOnEscape(true);
    setWindowFlags(Qt::Window);
    setWindowTitle(tr("Profile"));
    m_profile = new PersonProfileWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_profile);
    resize(380, 480);
}

void PersonalInfoWidget::showPersonInfoWidgetById(const QString &userId, QWidget *parent)
{
    if (!s_widget)
        s_widget = new PersonalInfoWidget(parent);
    s_widget->m_profile->setCurrentPersonProfileWidget(userId);
    s_widget->show();
    s_widget->raise();
}

void PersonalInfoWidget::destroy()
{
    delete s_widget.data();
}

QString PersonalInfoWidget::currentUserId() const
{
    return m_profile->currentUserId();
}
