#include "personprofilewidget.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Workstation/userpixmapbutton.h"

#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

PersonProfileWidget::PersonProfileWidget(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    m_avatar = new UserPixmapButton(this);
    m_avatar->setIconSize(QSize(80, 80));
    m_avatar->setFixedSize(82, 82);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold"));
    m_nameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_departmentLabel = new QLabel(this);
    m_positionLabel = new QLabel(this);
    m_mobileLabel = new QLabel(this);
    m_telLabel = new QLabel(this);
    m_emailLabel = new QLabel(this);
    for (QLabel *label : {m_departmentLabel, m_positionLabel, m_mobileLabel, m_telLabel, m_emailLabel})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    form->addRow(tr("Department"), m_departmentLabel);
    form->addRow(tr("Position"), m_positionLabel);
    form->addRow(tr("Mobile"), m_mobileLabel);
    form->addRow(tr("Telephone"), m_telLabel);
    form->addRow(tr("Email"), m_emailLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 20);
    layout->setSpacing(14);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addLayout(form);
    layout->addStretch();
}

void PersonProfileWidget::setCurrentPersonProfileWidget(const QString &userId)
{
    disconnect(m_recordConnection);
    m_userId = userId;
    DataManager *manager = DataManager::instance();
    if (manager && !userId.isEmpty()) {
        PersonData *person = manager->getPersonData(userId);
        m_recordConnection = connect(person, &PersonData::dataChanged, this, &PersonProfileWidget::showRecord);
    }
    showRecord();
}

QString PersonProfileWidget::shownName() const
{
    return m_nameLabel->text();
}

void PersonProfileWidget::showRecord()
{
    DataManager *manager = DataManager::instance();
    const PersonData *person = manager ? manager->findPersonData(m_userId) : nullptr;
    if (!person) {
        for (QLabel *label : {m_nameLabel, m_departmentLabel, m_positionLabel, m_mobileLabel, m_telLabel, m_emailLabel})
            label->clear();
        m_avatar->setIcon(QIcon());
        return;
    }
    const QMap<int, QVariant> fields = person->getDatas(PersonData::PositionField | PersonData::MobileField
                                                        | PersonData::TelField | PersonData::EmailField);
    m_nameLabel->setText(person->name());
    m_departmentLabel->setText(manager->getOrgName(m_userId));
    m_positionLabel->setText(fields.value(PersonData::PositionField).toString());
    m_mobileLabel->setText(fields.value(PersonData::MobileField).toString());
    m_telLabel->setText(fields.value(PersonData::TelField).toString());
    m_emailLabel->setText(fields.value(PersonData::EmailField).toString());
    m_avatar->setIcon(QPixmap::fromImage(person->getBigImage()));
}
