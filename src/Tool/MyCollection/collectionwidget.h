#ifndef COLLECTIONWIDGET_H
#define COLLECTIONWIDGET_H

#include "Tool/qbasedialog.h"

class QListWidget;

// The favourites window: the user's collected messages as the chat engine
// stored them, newest last; it follows the engine's list and removal replies.
class CollectionWidget : public QBaseDialog
{
    Q_OBJECT

public:
    explicit CollectionWidget(QWidget *parent = nullptr);

    // Message ids in list order.
    QStringList messageIds() const;
    // One line of a stored body as the list shows it: texts as written,
    // mentions as "@" and the name, files by their kind word.
    static QString summary(const QByteArray &content);

public slots:
    void onGetListFinished();
    void onDeleteSucceed(QString msgId);

private:
    QListWidget *m_list = nullptr;
};

#endif // COLLECTIONWIDGET_H
