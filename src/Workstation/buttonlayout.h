#ifndef BUTTONLAYOUT_H
#define BUTTONLAYOUT_H

#include <QLayout>
#include <QList>
#include <QStyle>

class ToolBarExtension;

// One row of widgets; what does not fit is given an empty geometry and the
// overflow arrow appears at the right end.
class buttonLayout : public QLayout
{
public:
    buttonLayout(QWidget *parent, int margin = 0, int hSpacing = -1, int vSpacing = -1);
    ~buttonLayout() override;

    // The widgets the last layout pass had no room for.
    QList<QWidget *> getHiddenList() const;
    ToolBarExtension *extension() const { return m_extension; }

    int horizontalSpacing() const;
    int verticalSpacing() const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> m_items;
    // Per item: left without room by the last pass.
    QList<bool> m_hidden;
    int m_hSpace;
    int m_vSpace;
    ToolBarExtension *m_extension;
};

#endif // BUTTONLAYOUT_H
