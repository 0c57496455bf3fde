// The @-completion popup of a group page on a screen of many dots per inch:
// every candidate's avatar and whole name fit its row, and the popup is as
// wide as its longest name needs.
#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Group/Engine/groupmanager.h"
#include "Text/inputtextbrowser.h"
#include "support/apptestmain.h"
#include "support/directoryfixture.h"

#include <QCompleter>
#include <QListView>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

// The screen where avatars and names outgrew the rows: 168 dots per inch.
const bool highDpi = qputenv("QT_FONT_DPI", "168");

} // namespace

// Holds one directory fixture and one chat manager for the whole run. The set-up gives the members
// names of very different lengths; the test then opens the popup by typing and compares the room
// the style grants each row's text and avatar with what they need.
class TestMentionPopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsHoldAvatarAndName();

private:
    std::unique_ptr<DirectoryFixture> m_fixture;
    // Declared after the fixture, so it is destroyed first: it is built from the fixture's login
    // and manager.
    std::unique_ptr<ChatManager> m_chat;
};

void TestMentionPopup::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_chat = std::make_unique<ChatManager>(m_fixture->login, runningApp()->socket(), *m_fixture->manager);
    m_chat->setHost(runningApp()->chatManager()->host());
    QVERIFY(m_chat->openDatabase());
    const QList<QPair<QString, QString>> names{{"OWN", "Olga"}, {"A", "Anna Becker"},
                                               {"B", "Maximilian Oberhauser-Schmidt"}, {"ZS", "张三丰"}};
    for (const auto &name : names)
        m_fixture->manager->getPersonData(name.first)->setName(name.second);
}

void TestMentionPopup::rowsHoldAvatarAndName()
{
    m_fixture->manager->groupManager()->addGroup("G1", "Team", "0", "OWN", "site", "Owner", QString(), 0);
    GroupChatDialog page("G1", *m_chat);
    // Five entries go in and the popup is expected to offer four rows, one for each person named
    // in initTestCase.
    page.populateModel("<l><u s1=\"OWN\"/><u s1=\"A\"/><u s1=\"B\"/><u s1=\"ZS\"/><u s1=\"me\"/></l>");
    QCompleter *completer = page.memberPanel()->completer();
    InPutTextBrowser box(m_fixture->manager->pictures());
    box.show();
    box.setCompleter(completer);
    // The popup is opened by a real key press in the input box, so the box's own completion
    // handling is part of what is tested.
    QTest::keyClicks(&box, QStringLiteral("@"));
    auto *popup = qobject_cast<QListView *>(completer->popup());
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 4);

    // Lay each row out as the popup's delegate does.
    struct Delegate : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    } delegate;
    // Stands in as the avatar size when the view has no valid icon size of its own.
    const int small = popup->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, popup);
    for (int row = 0; row < popup->model()->rowCount(); ++row) {
        const QModelIndex index = popup->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(popup->viewport());
        option.font = popup->font();
        option.fontMetrics = popup->fontMetrics();
        option.decorationSize = popup->iconSize().isValid() ? popup->iconSize() : QSize(small, small);
        option.decorationAlignment = Qt::AlignCenter;
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.rect = popup->visualRect(index);
        // Fills in the row's text and picture from the model. Without it the style would compute
        // the rectangles for an empty item. The method is protected in QStyledItemDelegate, hence
        // the local struct that makes it public.
        delegate.initStyleOption(&option, index);
        const QRect text = popup->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, popup);
        const QRect avatar = popup->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, popup);
        const QString name = index.data().toString();
        QVERIFY2(option.fontMetrics.horizontalAdvance(name) <= text.width(), qPrintable(name));
        QVERIFY2(option.fontMetrics.height() <= text.height(), qPrintable(name));
        // A row can be wider than the visible area, so fitting the row is not enough.
        // QRect::right() is the last pixel inside: in a viewport 200 wide, 199 passes and 200
        // fails.
        QVERIFY2(text.right() < popup->viewport()->width(), qPrintable(name));
        // The avatar keeps clear of the rows above and below.
        QVERIFY2(avatar.top() >= option.rect.top() + 2 && avatar.bottom() <= option.rect.bottom() - 2,
                 qPrintable(QStringLiteral("%1: avatar %2 high in a row %3 high").arg(name).arg(avatar.height())
                                .arg(option.rect.height())));
    }
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    popup->grab().save(folder + QStringLiteral("/mentionpopup.png"));
    popup->hide();
}

VEL_APP_TEST_MAIN(TestMentionPopup)
#include "tst_mentionpopup.moc"
