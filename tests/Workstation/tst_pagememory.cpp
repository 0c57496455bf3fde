// What the client keeps while the user goes from conversation to
// conversation: pages, documents, pictures and other objects must not grow
// with the number of opens, only with the number of conversations.
#include "Chat/basechatwidget.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/command.h"
#include "Platform/alertsound.h"
#include "Platform/mediamodule.h"
#include "rawclient.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/messageburst.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/testtime.h"

#include <QAbstractButton>
#include <QListView>
#include <QMovie>
#include <QTextDocument>
#include <QUuid>

namespace {

constexpr int Conversations = 27;
constexpr int Opens = 300;
const QString Anna = QStringLiteral("U00002");

// Every object alive below the application and its windows, by kind.
struct Census
{
    int objects = 0;
    int pages = 0;
    int documents = 0;
    int characters = 0; // of all documents
    int movies = 0;
    int widgets = 0;
    // The icons buttons draw: a page built again shares the pictures, and
    // their cached sizes, of the page before.
    QSet<qint64> icons;
    QHash<QByteArray, int> classes; // objects by class, to tell what grew

    static Census take()
    {
        Census census;
        QList<QObject *> roots = qApp->children();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->parent())
                roots.append(window);
        }
        for (QObject *root : qAsConst(roots)) {
            QList<QObject *> all = root->findChildren<QObject *>();
            all.prepend(root);
            for (QObject *object : qAsConst(all)) {
                ++census.objects;
                ++census.classes[object->metaObject()->className()];
                census.pages += qobject_cast<BaseChatWidget *>(object) != nullptr;
                if (auto *button = qobject_cast<QAbstractButton *>(object)) {
                    if (!button->icon().isNull())
                        census.icons.insert(button->icon().cacheKey());
                }
                if (auto *document = qobject_cast<QTextDocument *>(object)) {
                    ++census.documents;
                    census.characters += document->characterCount();
                }
                census.movies += qobject_cast<QMovie *>(object) != nullptr;
            }
        }
        census.widgets = QApplication::allWidgets().size();
        return census;
    }
};

// The classes that have more objects in after than in before.
QString grown(const Census &before, const Census &after)
{
    QStringList more;
    for (auto it = after.classes.cbegin(); it != after.classes.cend(); ++it) {
        if (it.value() > before.classes.value(it.key()))
            more << QStringLiteral("%1 +%2").arg(QLatin1String(it.key())).arg(it.value() - before.classes.value(it.key()));
    }
    return more.join(QLatin1String(", "));
}

QString describe(const Census &c)
{
    return QStringLiteral("%1 objects, %2 widgets, %3 pages, %4 documents of %5 characters, %6 movies")
        .arg(c.objects)
        .arg(c.widgets)
        .arg(c.pages)
        .arg(c.documents)
        .arg(c.characters)
        .arg(c.movies);
}

} // namespace

class TestPageMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reopeningKeepsNoMore();

private:
    // Clicks the conversation's row in the list, as the user does.
    bool open(int row);

    AppSession m_session;
};

void TestPageMemory::initTestCase()
{
    QVERIFY(m_session.login());
    AppSession::app()->showMainDialog();
    QVERIFY(QTest::qWaitForWindowExposed(AppSession::app()->mainDialog()));

    // A colleague writes text, a link and a picture, so the pages hold what
    // conversations usually do.
    RawClient anna;
    QVERIFY(logInPeer(anna, m_session.server));
    const QString me = AppSession::directory()->ownUserId();
    const QByteArray body = QByteArrayLiteral(
        "<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>minutes /:000 www.example.com</Text>"
        "<File name=\"p.png\" size=\"10\"  fshost=\"FileServer_Default\" type=\"2\">p.png;P1</File></VMF>");
    for (int i = 0; i < 3; ++i)
        anna.send(rawMessage(me, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("hi"),
                             body));
    QTRY_VERIFY_WITH_TIMEOUT(AppSession::directory()->recentManager()->model()->rowCount() > 0, 10000);

    // The rest are the user's groups and colleagues, each a row of the list.
    RecentModel *rows = AppSession::directory()->recentManager()->model();
    recentTab()->CreateChat(BaseNode::Person, Anna);
    const QStringList groups = AppSession::directory()->groupManager()->groupRegistry().keys();
    for (int i = 0; i < groups.size() && i < 7; ++i)
        recentTab()->CreateChat(BaseNode::Group, groups.at(i));
    for (const QString &id : m_session.server.company().personIds()) {
        if (rows->rowCount() >= Conversations)
            break;
        if (id != me && id != Anna)
            recentTab()->CreateChat(BaseNode::Person, id);
    }
    QCOMPARE(rows->rowCount(), Conversations);
}

bool TestPageMemory::open(int row)
{
    QListView *view = recentTab()->view();
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (!rect.isValid())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return view->currentIndex().row() == row;
}

void TestPageMemory::reopeningKeepsNoMore()
{
    // Pages left long enough are closed by the tab's sweep and built again
    // when their row is clicked: each round opens every conversation, then
    // lets the sweep take all but the one on screen.
    QDateTime clock = QDateTime::currentDateTime();
    recentTab()->setClock([&clock] { return clock; });
    auto round = [this, &clock](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            if (!open(i % Conversations))
                return false;
            QCoreApplication::processEvents();
        }
        clock = clock.addSecs(3600);
        recentTab()->closeIdlePages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    // Two rounds first: the second finds every picture fetched or failed
    // and every cache as later rounds do.
    QVERIFY(round(0, Conversations));
    QVERIFY(round(0, Conversations));
    // Beside the page on screen, one the sweep took and a click built again.
    constexpr int Rebuilt = 5;
    QVERIFY(open(Rebuilt));
    // The first alert asks once whether sound can be heard and then watches
    // the device folders: done before the count, not counted as growth.
    QTRY_VERIFY_WITH_TIMEOUT(!MediaModule::alertSound().isPending(), scaledMsecs(20000));
    const Census warm = Census::take();

    for (int opened = 0; opened < Opens; opened += Conversations)
        QVERIFY2(round(0, Conversations), qPrintable(QString::number(opened)));
    QVERIFY(open(Rebuilt));
    const Census after = Census::take();
    QVERIFY(AppSession::app()->mainDialog()->grab().save(screenshotFolder() + QStringLiteral("/page-reopenings.png")));
    recentTab()->setClock({});

    qInfo().noquote() << "warm:" << describe(warm) << "after:" << describe(after);
    QCOMPARE(after.pages, 2);
    QVERIFY2(after.documents <= warm.documents, qPrintable(describe(warm) + " / " + describe(after)));
    QVERIFY2(after.characters <= warm.characters, qPrintable(describe(warm) + " / " + describe(after)));
    QVERIFY2(after.movies <= warm.movies, qPrintable(describe(warm) + " / " + describe(after)));
    // A queued turn of a page just opened (a decode, a deferred delete) may
    // still hold an object of its own: what stays past it is what counts.
    QTRY_VERIFY2(Census::take().widgets <= warm.widgets, qPrintable(describe(warm) + " / " + describe(Census::take())));
    QTRY_VERIFY2(Census::take().objects <= warm.objects,
                 qPrintable(describe(warm) + " / " + describe(Census::take()) + "; grew: " + grown(warm, Census::take())));
    QCOMPARE(after.icons, warm.icons);
}

VEL_APP_TEST_MAIN(TestPageMemory)
#include "tst_pagememory.moc"
