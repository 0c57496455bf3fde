#ifndef CHATLEFTFRAME_H
#define CHATLEFTFRAME_H

#include <QFrame>

// A side column over a chat page that keeps its mouse presses: they never
// reach the overlay it stands on.
class ChatLeftFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ChatLeftFrame(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // CHATLEFTFRAME_H
