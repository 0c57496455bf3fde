/*
 * Lays out the built-in emoticons and turns a click into the emoticon's code and picture path.
 * Each item carries what the other parts need: its text is the short name from which the code is
 * rebuilt, its icon is what the delegate paints, and its user data is the picture path, which both
 * the hover frame and the click read. The panel starts as a popup window, but an owner may make it
 * a plain page.
 */
#include "expressionwidget.h"

#include "Chat/Expression/expressiondelegate.h"
#include "Chat/Expression/expressiontablewidget.h"

#include <QHeaderView>
#include <QIcon>
#include <QVBoxLayout>

QStringList ExpressionWidget::shortNames()
{
    // The order decides each face's cell and picture number, so a name inserted in the middle
    // shifts all that follow.
    return {QStringLiteral("wx"),    QStringLiteral("dx"),    QStringLiteral("ka"),
            QStringLiteral("tp"),    QStringLiteral("cy"),    QStringLiteral("hx"),
            QStringLiteral("pz"),    QStringLiteral("bx"),    QStringLiteral("sq"),
            QStringLiteral("fn"),    QStringLiteral("wq"),    QStringLiteral("ng"),
            QStringLiteral("lb"),    QStringLiteral("tk"),    QStringLiteral("jiong"),
            QStringLiteral("sm"),    QStringLiteral("tu"),    QStringLiteral("heix"),
            QStringLiteral("han"),   QStringLiteral("kh"),    QStringLiteral("hj"),
            QStringLiteral("yx"),    QStringLiteral("kb"),    QStringLiteral("ot"),
            QStringLiteral("bk"),    QStringLiteral("zj"),    QStringLiteral("xu"),
            QStringLiteral("kl"),    QStringLiteral("yw"),    QStringLiteral("sj"),
            QStringLiteral("se"),    QStringLiteral("tq"),    QStringLiteral("aw"),
            QStringLiteral("sb"),    QStringLiteral("bz"),    QStringLiteral("tx"),
            QStringLiteral("fh"),    QStringLiteral("dm"),    QStringLiteral("kx"),
            QStringLiteral("lt"),    QStringLiteral("kun"),   QStringLiteral("shuai"),
            QStringLiteral("ax"),    QStringLiteral("xs"),    QStringLiteral("hua"),
            QStringLiteral("dg"),    QStringLiteral("lw"),    QStringLiteral("ch"),
            QStringLiteral("yew"),   QStringLiteral("ty"),    QStringLiteral("kf"),
            QStringLiteral("ws"),    QStringLiteral("qiang"), QStringLiteral("ruo"),
            QStringLiteral("sl"),    QStringLiteral("ok"),    QStringLiteral("rmb"),
            QStringLiteral("yy")};
}

ExpressionWidget::ExpressionWidget(QWidget *parent, const EmoticonMap *emoticons)
    : QWidget(parent, Qt::Popup)
{
    m_table = new ExpressionTableWidget(this);
    m_table->setItemDelegate(new ExpressionDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setIconSize(QSize(CellSize, CellSize));
    m_table->setColumnCount(Columns);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QStringList names = shortNames();
    // Rounds up: 58 names make 5 full rows and one more for the last 8.
    m_table->setRowCount(names.size() / Columns + (names.size() % Columns ? 1 : 0));
    // A style sheet above the panel (the popup's) would raise the headers'
    // minimum past the cell size.
    m_table->horizontalHeader()->setMinimumSectionSize(CellSize);
    m_table->verticalHeader()->setMinimumSectionSize(CellSize);
    m_table->horizontalHeader()->setDefaultSectionSize(CellSize);
    m_table->verticalHeader()->setDefaultSectionSize(CellSize);

    int row = 0;
    int column = 0;
    for (const QString &name : names) {
        // The map is keyed by the full code, so "wx" is looked up as "/:wx". A missing code or a
        // null map gives an empty pair, and the cell is still clickable.
        const QPair<QString, QString> face =
            emoticons ? emoticons->value(QStringLiteral("/:") + name) : QPair<QString, QString>();
        // The name is not seen, since the delegate paints only the icon; onItemClicked builds the
        // code from it.
        auto *item = new QTableWidgetItem(name);
        item->setIcon(QIcon(face.first));
        item->setData(Qt::UserRole, face.first);
        item->setToolTip(face.second);
        m_table->setItem(row, column, item);
        // Fills row by row: the eleventh name, wq, lands at row 1, column 0, and the last, yy, at
        // row 5, column 7.
        if (++column == Columns) {
            column = 0;
            ++row;
        }
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 3);
    layout->addWidget(m_table);

    connect(m_table, &QTableWidget::itemClicked, this, &ExpressionWidget::onItemClicked);
}

void ExpressionWidget::onItemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    // Reported before closing, so listeners get the choice ahead of the sgnHide that the closing
    // sets off.
    emit expressionSelected(QStringLiteral("/:") + item->text(), item->data(Qt::UserRole).toString());
    close();
}

void ExpressionWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Follows each hide, not just the one after a click; as a page of a stack, the panel also
    // sends it when another page is brought up.
    emit sgnHide();
}
