#ifndef BUTTONCONTAINER_H
#define BUTTONCONTAINER_H

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QWidget>

class ButtonWithRedPoint;
class WebApplicationService;
class buttonLayout;

// A compact bar of the web applications: one small button each, with a red
// dot for unread notices, and an arrow when the row is too narrow. A pressed
// application is announced once a fresh web token has arrived.
class ButtonContainer : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonContainer(WebApplicationService *web, QWidget *parent = nullptr);

    buttonLayout *rowLayout() const { return m_layout; }
    QList<ButtonWithRedPoint *> buttons() const { return m_buttons; }
    ButtonWithRedPoint *button(const QString &key) const { return m_buttonMap.value(key); }
    // Keys of the buttons the row had no room for, as the arrow last found them.
    QStringList hiddenKeys() const { return m_hiddenKeys; }

signals:
    void sgnPluginPressed(QString key);

public slots:
    void buildList();
    void onShowAttach();
    void onActionTriggered();
    void openUrl();
    void onpluginNumberChanged(QString key, int count);
    void onpluginImageChanged(QString key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WebApplicationService *m_web;
    QSize m_iconSize{18, 18};
    buttonLayout *m_layout = nullptr;
    QList<ButtonWithRedPoint *> m_buttons;
    QMap<QString, ButtonWithRedPoint *> m_buttonMap;
    QString m_pressedKey;
    QStringList m_hiddenKeys;
};

#endif // BUTTONCONTAINER_H
