#ifndef PAGEDCOLUMN_H
#define PAGEDCOLUMN_H

#include <QFrame>
#include <QList>
#include <QString>
#include <QVBoxLayout>

class QEvent;
class QScrollArea;

// A column of cards in a scroll area filling its page, newest on top, read
// from a store a page at a time: the time and id of the oldest card read so
// far are where the next page starts. The page gets the viewport's events,
// since the wheel reaches the viewport before the scroll bar takes it.
class PagedColumn
{
public:
    explicit PagedColumn(QWidget *page);

    QScrollArea *scrollArea() const { return m_scroll; }
    QFrame *column() const { return m_column; }
    QVBoxLayout *layout() const { return m_layout; }

    // The next page read is the newest.
    void restart();
    // Where a page of older cards goes: above the closing stretch.
    int endIndex() const;
    // The card read last of a page: the next page starts after it.
    void passed(const QString &time, const QString &id);
    // A short page ends the column.
    void pageRead(int rows, int pageRows);
    const QString &oldestTime() const { return m_oldestTime; }
    const QString &oldestId() const { return m_oldestId; }
    bool hasMore() const { return m_hasMore; }

    // Whether event, sent to watched, turns the wheel down within margin of
    // the column's end while older cards remain.
    bool wantsMore(const QObject *watched, const QEvent *event, int margin) const;

    template <class Card>
    QList<Card *> cards() const
    {
        QList<Card *> found;
        for (int i = 0; i < m_layout->count(); ++i) {
            if (auto *card = qobject_cast<Card *>(m_layout->itemAt(i)->widget()))
                found.append(card);
        }
        return found;
    }

private:
    QScrollArea *m_scroll;
    QFrame *m_column;
    QVBoxLayout *m_layout;
    QString m_oldestTime;
    QString m_oldestId;
    bool m_hasMore = true;
};

#endif // PAGEDCOLUMN_H
