/*
 * Fills two combo boxes whose entries carry the real value as item data: a font family or a point
 * size. Readers such as fontFamily() and pointSize() return that data, not the shown name. A
 * change of either box emits operated(), while the setters block the box's signals so that a
 * change made by code is not taken for a user's pick.
 */
#include "fontcolordialog.h"
#include "ui_fontcolordialog.h"

#include "Data/appsettings.h"
#include "Tool/comboboxaccessible.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalBlocker>

FontColorDialog::FontColorDialog(AppSettings *settings, QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::FontColorDialog>())
{
    m_ui->setupUi(this);
    m_ui->fontComboBox->setEditable(false);
    m_ui->sizeComboBox->setEditable(false);
    nameComboBox(m_ui->fontComboBox, tr("Font"));
    nameComboBox(m_ui->sizeComboBox, tr("Font size"));
    m_ui->sizeComboBox->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_baseSize = QApplication::font().pointSize();
    // Whole-number division: a base of 9 gives a step of 1, a base of 14 a step of 2.
    m_step = m_baseSize / 7;
    const QString sizeNames[] = {tr("Smallest"), tr("Smaller"), tr("Medium"), tr("Larger"),
                                 tr("Largest")};
    // The second entry is the application's own size: a base of 14 gives 12, 14, 16, 18 and 20.
    for (int i = 0; i < 5; ++i)
        m_ui->sizeComboBox->addItem(sizeNames[i], m_baseSize + (i - 1) * m_step);

    // Shown names and the family each stands for on this system's fonts.
    const QPair<QString, QString> families[] = {
        {tr("Microsoft YaHei"), QStringLiteral("SimHei")},
        {tr("SimSun"), QStringLiteral("Songti TC")},
        {tr("KaiTi"), QStringLiteral("STKaiti")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Times New Roman")},
        {QStringLiteral("Arial"), QStringLiteral("Arial")},
        {QStringLiteral("Verdana"), QStringLiteral("Verdana")},
        {QStringLiteral("Georgia"), QStringLiteral("Georgia")},
    };
    for (const auto &family : families)
        m_ui->fontComboBox->addItem(family.first, family.second);

    if (settings) {
        QString family;
        int size = 0;
        settings->getTextInfo(family, size);
        const int index = m_ui->fontComboBox->findData(family);
        // A stored family that is not in the list leaves the box as it is.
        if (index >= 0)
            m_ui->fontComboBox->setCurrentIndex(index);
    }
    m_color = Qt::black;

    // Connected only after the boxes are filled and the family chosen, so that setup emits no
    // operated().
    connect(m_ui->fontComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontColorDialog::operated);
    connect(m_ui->sizeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontColorDialog::operated);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
FontColorDialog::~FontColorDialog() = default;

QString FontColorDialog::fontFamily() const
{
    return m_ui->fontComboBox->currentData().toString();
}

int FontColorDialog::pointSize() const
{
    return m_ui->sizeComboBox->currentData().toInt();
}

void FontColorDialog::setFontSize(int size)
{
    QComboBox *box = m_ui->sizeComboBox;
    int index = box->count() - 1;
    // Takes the first entry at least as large as size, relying on the rising order. With 12, 14,
    // 16, 18 and 20, a 15 selects 16, and a 30 falls back to the last entry.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toInt() >= size) {
            index = i;
            break;
        }
    }
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

void FontColorDialog::setFont(const QString &family)
{
    const int index = m_ui->fontComboBox->findData(family);
    if (index < 0)
        return;
    const QSignalBlocker blocker(m_ui->fontComboBox);
    m_ui->fontComboBox->setCurrentIndex(index);
}
