#ifndef EXPRESSIONWIDGET_H
#define EXPRESSIONWIDGET_H

#include <QMap>
#include <QPair>
#include <QWidget>

class ExpressionTableWidget;
class QTableWidgetItem;

// Built-in emoticon code ("/:wx") to its picture path and display name.
typedef QMap<QString, QPair<QString, QString>> EmoticonMap;

// The built-in emoticon panel: the 58 faces in ten columns; a click reports
// the face's code and picture and closes the panel. The pictures come from
// the chat engine's emoticon table; without one the faces show no picture.
class ExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Columns = 10;
    static constexpr int CellSize = 30;

    explicit ExpressionWidget(QWidget *parent = nullptr, const EmoticonMap *emoticons = nullptr);

    QSize sizeHint() const override { return QSize(310, 190); }
    ExpressionTableWidget *table() const { return m_table; }

    // The faces' short names in grid order; a face's position is its picture number.
    static QStringList shortNames();

signals:
    void expressionSelected(QString code, QString picturePath);
    void sgnHide();

public slots:
    void onItemClicked(QTableWidgetItem *item);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    ExpressionTableWidget *m_table = nullptr;
};

#endif // EXPRESSIONWIDGET_H
