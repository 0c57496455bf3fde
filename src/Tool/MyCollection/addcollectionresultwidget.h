#ifndef ADDCOLLECTIONRESULTWIDGET_H
#define ADDCOLLECTIONRESULTWIDGET_H

#include <QFrame>

class QLabel;
class ToolHost;

// The toast that reports an add-to-favourites request: a tick and
// "Collected", or a cross and the failure text. It closes and deletes itself
// after five seconds; callers show it and forget it.
class addCollectionResultWidget : public QFrame
{
    Q_OBJECT

public:
    // Placed at the middle of host's main panel, when there is one.
    addCollectionResultWidget(bool success, const ToolHost &host, QWidget *parent = nullptr);
    ~addCollectionResultWidget() override;

    QString text() const;

private:
    QLabel *m_picture = nullptr;
    QLabel *m_text = nullptr;
};

#endif // ADDCOLLECTIONRESULTWIDGET_H
