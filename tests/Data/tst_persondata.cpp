/*
 * Checks the record that holds one user's name, columns, avatar and presence, and the nodes
 * through which item models show it. Nodes with the same user id share a single record, found
 * through the manager, so a change made on the record reaches the rows of several models. The
 * tests write user rows straight into the fixture's database, build nodes or records from them,
 * and compare what was read, drawn, signalled or written back. Pictures are decoded on a worker,
 * so those checks poll with the event loop running, while letter avatars are there at once.
 */
#include "support/countingnetwork.h"
#include "support/decodework.h"
#include "support/directoryfixture.h"
#include "support/statementcount.h"

#include "Data/basemodel.h"
#include "Data/boundedname.h"
#include "Data/depnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/Store/personrowstore.h"
#include "Tool/usericonprovider.h"

#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts only fully opaque white, so the blended pixels at a letter's edge are left out. Each
// comparison adds 0 or 1.
int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgba(255, 255, 255, 255);
    return count;
}

} // namespace

class TestPersonData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nodesShareOneRecord();
    void constructionReadsTheRow();
    void manyRecordsFromOneRead();
    void avatarAskedForWhenShown();
    void letterAvatar_data();
    void letterAvatar();
    void letterAvatarsShared_data();
    void letterAvatarsShared();
    void pictureFromTheAvatarFolder();
    void setNameKeepsAPicture();
    void bigImage();
    void shownState_data();
    void shownState();
    void presenceReports();
    void clearState();
    void presenceCodeTakenOver_data();
    void presenceCodeTakenOver();
    void updateDataFansOut();
    void columnsReadAndWritten();
    void sendersSignedTogether();

private:
    std::unique_ptr<DirectoryFixture> m_fixture;
};

// Qt Test calls this before each test function and again before each data row, so no row sees
// users, records or presence codes left by another.
void TestPersonData::init()
{
    m_fixture = std::make_unique<DirectoryFixture>();
    QVERIFY(m_fixture->manager->isDatabaseOpen());
}

// Runs after the test function has returned, when its local nodes and models are already gone, so
// they let go of their records while the manager still exists. It also runs after a failed check.
void TestPersonData::cleanup()
{
    m_fixture.reset();
}

void TestPersonData::nodesShareOneRecord()
{
    DataManager *manager = m_fixture->manager.get();
    BaseModel first(new DepNode(QString(), nullptr), *m_fixture->manager);
    BaseModel second(new DepNode(QString(), nullptr), *m_fixture->manager);
    first.addPerson(new PersonNode(QStringLiteral("5"), &first));
    second.addPerson(new PersonNode(QStringLiteral("5"), &second));

    PersonData *record = manager->findPersonData(QStringLiteral("5"));
    QVERIFY(record);
    QCOMPARE(record->nodes().size(), 2);
    QCOMPARE(static_cast<PersonNode *>(second.root()->persons().first())->personData(), record);
    // The database has no row for 5 yet, and the record exists all the same, with an empty name.
    QVERIFY(record->name().isEmpty());

    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("5"), QStringLiteral("Zoe")));
    first.removePerson(0);
    QCOMPARE(manager->findPersonData(QStringLiteral("5")), record);
    // Removing a node only takes it off the record's list. The record lives on because the second
    // model still has a node for it.
    QCOMPARE(record->nodes().size(), 1);
    QCOMPARE(record->findIndexInModel(&second), second.index(0, 0));
    QVERIFY(!record->findIndexInModel(&first).isValid());

    // The QPointer turns null when the record is destroyed. It is checked right after the last
    // node goes, with no events in between, so a deferred delete would fail here.
    QPointer<PersonData> watched(record);
    second.removePerson(0);
    QVERIFY(!watched);
    QVERIFY(!manager->findPersonData(QStringLiteral("5")));

    // A new node reads the user afresh from the database.
    PersonNode again(QStringLiteral("5"), nullptr, *m_fixture->manager);
    // The name was written after the first record had been built without one, so finding it shows
    // that the old record was not kept.
    QCOMPARE(again.name(), QStringLiteral("Zoe"));
}

void TestPersonData::constructionReadsTheRow()
{
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("11"), QStringLiteral("Bob"), QString(), 3));
    PersonNode node(QStringLiteral("11"), nullptr, *m_fixture->manager);
    QCOMPARE(node.name(), QStringLiteral("Bob"));
    QCOMPARE(node.ssid(), QStringLiteral("ss"));
    QCOMPARE(node.note(), QStringLiteral("desc"));
    QCOMPARE(node.brandid(), QStringLiteral("brand"));
    QCOMPARE(node.personData()->fullSpell(), QStringLiteral("FULL"));
    QCOMPARE(node.getAccState(), 3);

    // The user id compares without regard to case.
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("abc"), QStringLiteral("Case")));
    // The row is stored under abc and asked for as ABC.
    PersonNode upper(QStringLiteral("ABC"), nullptr, *m_fixture->manager);
    QCOMPARE(upper.name(), QStringLiteral("Case"));

    // No row: no name, no picture yet.
    PersonNode unknown(QStringLiteral("404"), nullptr, *m_fixture->manager);
    // Without a name there is no letter to draw, so the record has neither a picture nor a letter
    // avatar.
    QVERIFY(unknown.name().isEmpty());
    QVERIFY(unknown.image().isNull());
    QVERIFY(!unknown.personData()->isLetterAvatar());
}

// Building many nodes in one call must give the same records as building them one by one. The list
// mixes plain ids with a registered one, one in another case, one without a row and a repeat.
void TestPersonData::manyRecordsFromOneRead()
{
    DataManager *manager = m_fixture->manager.get();
    // More users than one statement binds, so the last chunk is a short one.
    QStringList ids;
    for (int i = 0; i < PersonRowStore::IdsPerStatement + 2; ++i) {
        const QString id = QString::number(1000 + i);
        const QString head = i % 2 ? QStringLiteral("/upload/head/%1.png").arg(i) : QString();
        QVERIFY(DirectoryFixture::insertUser(id, QStringLiteral("P%1").arg(i), head, i % 4));
        ids << id;
    }
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("abc"), QStringLiteral("Case")));
    // A registered record is shared, not read again.
    PersonNode registered(QStringLiteral("1001"), nullptr, *manager);
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("1001"), QStringLiteral("Renamed")));
    ids << QStringLiteral("ABC") << QStringLiteral("404") << QStringLiteral("1000");

    // The nodes have no model to own them, so the guard below deletes them, also when a failed
    // check returns early.
    const QVector<PersonNode *> nodes = PersonNode::createMany(ids, nullptr, *manager);
    const auto cleanup = qScopeGuard([&nodes] { qDeleteAll(nodes); });
    QCOMPARE(nodes.size(), ids.size());
    QCOMPARE(nodes.at(1)->personData(), registered.personData());
    QCOMPARE(nodes.at(1)->name(), QStringLiteral("P1"));
    // Id 1000 stands first and last in the list, and the repeat must share the record instead of
    // making a second one.
    QCOMPARE(nodes.last()->personData(), nodes.first()->personData());
    for (int i = 0; i < nodes.size(); ++i) {
        // The registered record still says P1 while its row was since written as Renamed, so a
        // freshly read record would differ from it.
        if (i == 1)
            continue;
        const PersonData alone(ids.at(i), manager, nullptr);
        const PersonNode *node = nodes.at(i);
        // The node keeps the id as it was asked for: ABC stays ABC although the row says abc.
        QCOMPARE(node->id(), ids.at(i));
        QCOMPARE(node->name(), alone.name());
        QCOMPARE(node->ssid(), alone.ssid());
        QCOMPARE(node->note(), alone.note());
        QCOMPARE(node->brandid(), alone.brandid());
        QCOMPARE(node->personData()->fullSpell(), alone.fullSpell());
        QCOMPARE(node->getAccState(), alone.accountState());
        QCOMPARE(node->personData()->isLetterAvatar(), alone.isLetterAvatar());
        QCOMPARE(node->image().isNull(), alone.image().isNull());
    }
    QCOMPARE(nodes.at(ids.indexOf(QStringLiteral("ABC")))->name(), QStringLiteral("Case"));
    QCOMPARE(nodes.at(3)->getAccState(), 3);
    QVERIFY(!nodes.at(ids.indexOf(QStringLiteral("404")))->personData()->isLetterAvatar());
    // Id 1500 is the user with i = 500, so this check needs IdsPerStatement to be at least 499.
    QCOMPARE(manager->findPersonData(QStringLiteral("1500"))->name(), QStringLiteral("P500"));
}

void TestPersonData::avatarAskedForWhenShown()
{
    CountingNetwork network;
    m_fixture->network = &network;
    // The manager has to be built again to pick up the counting network set on the line above.
    m_fixture->restart();
    // The manager goes before the network it fetches through.
    const auto done = qScopeGuard([this] { m_fixture.reset(); });
    DataManager *manager = m_fixture->manager.get();
    m_fixture->login.webServer = QStringLiteral("http://127.0.0.1:9");
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(DataManager::cacheFilePath(m_fixture->avatarFolder(),
                                                    QStringLiteral("/upload/head/kept.png"))));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("7"), QStringLiteral("Gus"),
                                         QStringLiteral("/upload/head/gone.png")));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("8"), QStringLiteral("Hal"),
                                         QStringLiteral("/upload/head/kept.png")));

    // Building the records, together or alone, asks the web server nothing.
    const QVector<PersonNode *> nodes =
        PersonNode::createMany({QStringLiteral("7"), QStringLiteral("8")}, nullptr, *manager);
    // Declared after the guard that resets the fixture, so it runs first and the nodes are gone
    // before their manager.
    const auto cleanup = qScopeGuard([&nodes] { qDeleteAll(nodes); });
    PersonData alone(QStringLiteral("7"), nullptr);
    QVERIFY(network.requested.isEmpty());

    // Shown, a missing picture is asked for once and the letter stands in.
    QCOMPARE(nodes.at(0)->image().size(), QSize(40, 40));
    QVERIFY(nodes.at(0)->personData()->isLetterAvatar());
    // Asking again must not send a second request, although the first has brought no picture.
    nodes.at(0)->image();
    QCOMPARE(network.requested.size(), 1);
    QCOMPARE(QUrl(network.requested.first()).path(), QStringLiteral("/upload/head/gone.png"));
    // The kept one is decoded on a worker.
    QTRY_COMPARE(nodes.at(1)->image().pixel(20, 20), qRgb(255, 0, 0));
    QVERIFY(!nodes.at(1)->personData()->isLetterAvatar());
    // The kept picture came from the avatar folder, so the count still stands at the single
    // request for the missing one.
    QCOMPARE(network.requested.size(), 1);

    // A picture set before the record is shown is not replaced by the file.
    PersonData replaced(QStringLiteral("8"), nullptr);
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    replaced.setImage(blue);
    // The file for user 8 is red, so blue here means that the first image() call did not load it
    // over the picture already set.
    QCOMPARE(replaced.image().pixel(5, 5), qRgb(0, 0, 255));
}

void TestPersonData::letterAvatar_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("colour");

    // The rows fit a colour picked by the id's remainder after division by five: 7 leaves 2, 10
    // leaves 0 and 6 leaves 1. An id that is not a number gets the colour of remainder 0.
    QTest::newRow("7") << "7" << "#ff943e";
    QTest::newRow("10") << "10" << "#42d662";
    QTest::newRow("6") << "6" << "#5e97f6";
    QTest::newRow("not a number") << "bob" << "#42d662";
    // Negative ids land on a colour of the table too.
    QTest::newRow("-1") << "-1" << "#f57452";
    // Wrapped to a non-negative remainder, -1 gives 4 and -7 gives 3. A plain C++ remainder would
    // be -1 and -2, which index no table.
    QTest::newRow("-7") << "-7" << "#c5cb63";
    QTest::newRow("-10") << "-10" << "#42d662";
    // This id leaves 1, like 6. Had it failed to fit and counted as 0, the colour would be that of
    // 10.
    QTest::newRow("past int") << "12345678901" << "#5e97f6";
}

void TestPersonData::letterAvatar()
{
    QFETCH(QString, id);
    QFETCH(QString, colour);

    QVERIFY(DirectoryFixture::insertUser(id, QStringLiteral("Wang")));
    PersonNode node(id, nullptr, *m_fixture->manager);
    PersonData *record = node.personData();
    QVERIFY(record->isLetterAvatar());
    const QImage image = record->image();
    QCOMPARE(image.size(), QSize(40, 40));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Coloured rounded square, transparent corners, a white letter inside.
    QCOMPARE(QColor(image.pixel(20, 1)), QColor(colour));
    QCOMPARE(QColor(image.pixel(1, 20)), QColor(colour));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The number of white pixels depends on the font, so the limit only asks that some letter is
    // there.
    QVERIFY(whitePixels(image) > 20);
    QCOMPARE(PersonData::letterColor(id), QColor(colour));
}

void TestPersonData::letterAvatarsShared_data()
{
    QTest::addColumn<QString>("secondId");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<bool>("newFont");
    QTest::addColumn<bool>("shared");

    // Ids 7 and 12 share a colour, 8 has another.
    QTest::newRow("same letter and colour") << "12" << "Wu" << false << true;
    QTest::newRow("other colour") << "8" << "Wu" << false << false;
    QTest::newRow("other letter") << "12" << "Li" << false << false;
    // Letter and colour match here, so only the font can keep the two images apart.
    QTest::newRow("application font changed") << "12" << "Wu" << true << false;
}

// Letter avatars are drawn once for a letter, colour and font and then shared between records.
// Equal cache keys mean that both QImages refer to the same pixel data, not merely to equal
// pixels.
void TestPersonData::letterAvatarsShared()
{
    QFETCH(QString, secondId);
    QFETCH(QString, secondName);
    QFETCH(bool, newFont);
    QFETCH(bool, shared);

    const QFont before = QGuiApplication::font();
    // The font belongs to the whole application, so it is put back even when a check fails, or
    // later tests would draw in bold.
    const auto restoreFont = qScopeGuard([&before] { QGuiApplication::setFont(before); });
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("7"), QStringLiteral("Wang")));
    QVERIFY(DirectoryFixture::insertUser(secondId, secondName));
    PersonNode first(QStringLiteral("7"), nullptr, *m_fixture->manager);
    // Drawn before the font changes; otherwise both avatars would come out bold and be the same.
    const QImage firstImage = first.image();
    if (newFont) {
        QFont bold = before;
        bold.setBold(true);
        QGuiApplication::setFont(bold);
    }
    PersonNode second(secondId, nullptr, *m_fixture->manager);
    const QImage secondImage = second.image();
    QCOMPARE(secondImage.cacheKey() == firstImage.cacheKey(), shared);
    QCOMPARE(secondImage == firstImage, shared);
    QCOMPARE(secondImage.size(), QSize(40, 40));
    // Bold strokes cover more pixels, which shows that the second letter was really drawn in the
    // new font.
    if (newFont)
        QVERIFY(whitePixels(secondImage) > whitePixels(firstImage));
}

void TestPersonData::pictureFromTheAvatarFolder()
{
    // A head whose file is missing: letter avatar.
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("1"), QStringLiteral("Li"),
                                         QStringLiteral("/upload/head/missing.png")));
    PersonNode missing(QStringLiteral("1"), nullptr, *m_fixture->manager);
    QVERIFY(missing.personData()->isLetterAvatar());
    QCOMPARE(missing.image().size(), QSize(40, 40));

    // A head whose file is there: the picture, stretched to 40 and rounded.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // QImage::save creates no directories, so cacheFilePath has to name a file in a folder that
    // already exists.
    QVERIFY(picture.save(DataManager::cacheFilePath(m_fixture->avatarFolder(),
                                                    QStringLiteral("/upload/head/p.png"))));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("2"), QStringLiteral("Li"),
                                         QStringLiteral("/upload/head/p.png")));
    PersonNode shown(QStringLiteral("2"), nullptr, *m_fixture->manager);
    // The letter avatar stands in until the worker has decoded the file, so this polls. It never
    // calls image(), so the decoding has to start without that.
    QTRY_VERIFY(!shown.personData()->isLetterAvatar());
    const QImage avatar = shown.image();
    QCOMPARE(avatar.size(), QSize(40, 40));
    QCOMPARE(qAlpha(avatar.pixel(0, 0)), 0);
    QCOMPARE(avatar.pixel(20, 20), qRgb(255, 0, 0));
    // The top row is red, so the picture fills the square. Had 300 by 200 kept its proportions, it
    // would be only about 27 pixels high at a width of 40.
    QCOMPARE(avatar.pixel(20, 0), qRgb(255, 0, 0));

    // setImage replaces a letter avatar the same way.
    missing.personData()->setImage(picture);
    QVERIFY(!missing.personData()->isLetterAvatar());
    QCOMPARE(missing.image().size(), QSize(40, 40));
    QCOMPARE(missing.image().pixel(20, 20), qRgb(255, 0, 0));
}

void TestPersonData::setNameKeepsAPicture()
{
    PersonNode node(QStringLiteral("3"), nullptr, *m_fixture->manager);
    PersonData *record = node.personData();
    // The user has no row, so this is the first name the record gets, and with it a letter avatar
    // can be drawn.
    record->setName(QStringLiteral("Amy"));
    QVERIFY(record->isLetterAvatar());
    const QImage letter = record->image();
    QVERIFY(!letter.isNull());

    // A second name keeps the avatar already drawn.
    record->setName(QStringLiteral("Bea"));
    QCOMPARE(record->image().cacheKey(), letter.cacheKey());

    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    record->setImage(picture);
    const qint64 key = record->image().cacheKey();
    record->setName(QStringLiteral("Cat"));
    QCOMPARE(record->name(), QStringLiteral("Cat"));
    QCOMPARE(record->image().cacheKey(), key);
    // A 10 by 10 picture keeps its size, while the 300 by 200 one in the test above is brought to
    // 40 by 40.
    QCOMPARE(record->image().size(), QSize(10, 10));
}

void TestPersonData::bigImage()
{
    PersonNode node(QStringLiteral("12"), nullptr, *m_fixture->manager);
    node.personData()->setName(QStringLiteral("Kim"));
    const QImage big = node.personData()->getBigImage();
    QCOMPARE(big.size(), QSize(85, 85));
    QCOMPARE(qAlpha(big.pixel(0, 0)), 0);
    // Id 12 leaves remainder 2 like 7, so it has the same orange in the large size.
    QCOMPARE(QColor(big.pixel(42, 1)), QColor("#ff943e"));
    QVERIFY(whitePixels(big) > whitePixels(node.image()));

    // With a stored picture the large avatar is the file itself, scaled,
    // decoded on a worker; a letter avatar has none to wait for.
    bool letterAnswered = false;
    // The flag is checked only at the end of the test, after the event loop has run for the other
    // request, so a late answer would be noticed too.
    node.personData()->requestBigImage(this, [&](const QImage &) { letterAnswered = true; });
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(DataManager::cacheFilePath(m_fixture->avatarFolder(), QStringLiteral("x/g.png"))));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("13"), QStringLiteral("Gus"), QStringLiteral("x/g.png")));
    PersonNode pictured(QStringLiteral("13"), nullptr, *m_fixture->manager);
    const DecodeWork work;
    QImage large;
    pictured.personData()->requestBigImage(this, [&](const QImage &decoded) { large = decoded; });
    // The answer must not arrive inside the call, even though the file is on disk.
    QVERIFY(large.isNull());
    QTRY_VERIFY(!large.isNull());
    QCOMPARE(large.size(), QSize(85, 85));
    // The corner is green and opaque: the large picture is not rounded, unlike the 40 pixel
    // avatar. The 120 by 60 file is also stretched to the full square.
    QCOMPARE(large.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(work.guiDecodes(), 0);
    QVERIFY(!letterAnswered);
}

// State 5 is offline and 0 online. The desktop's own state is shown unless it is offline; with
// another terminal present instead, 1 is shown, and 5 remains when both are offline.
void TestPersonData::shownState_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("shown");

    QTest::newRow("desktop online") << 0 << 5 << 0;
    QTest::newRow("other terminal only") << 5 << 2 << 1;
    QTest::newRow("both offline") << 5 << 5 << 5;
    QTest::newRow("desktop wins") << 3 << 0 << 3;
}

void TestPersonData::shownState()
{
    QFETCH(int, desktop);
    QFETCH(int, other);
    QFETCH(int, shown);

    PersonNode node(QStringLiteral("20"), nullptr, *m_fixture->manager);
    // The second argument is the terminal type: 1 sets the desktop state, while 4 sets the state
    // of the other terminal.
    node.personData()->updateState(PersonData::PersonState(desktop), 1);
    node.personData()->updateState(PersonData::PersonState(other), 4);
    QCOMPARE(int(node.state()), shown);
    QCOMPARE(int(node.personData()->state()), shown);
}

void TestPersonData::presenceReports()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_fixture->manager);
    model.addPerson(new PersonNode(QStringLiteral("30"), &model));
    model.addPerson(new PersonNode(QStringLiteral("30"), &model));
    // This node belongs to no model. It shares the record with the two rows and must add no model
    // signal of its own.
    PersonNode loose(QStringLiteral("30"), nullptr, *m_fixture->manager);
    PersonData *record = loose.personData();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy online(record, &PersonData::onLineChange);

    record->updateState(PersonData::Busy, 1);
    QCOMPARE(int(record->state()), int(PersonData::Busy));
    // One signal for each of the two rows, carrying the decoration role alone since only the icon
    // changes.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
    QCOMPARE(online.count(), 1);

    record->updateState(PersonData::DoNotDisturb, 2);
    QCOMPARE(changed.count(), 4);
    // Another terminal while the desktop shows: nothing to repaint.
    record->updateState(PersonData::Online, 4);
    QCOMPARE(int(record->otherState()), int(PersonData::Online));
    QCOMPARE(changed.count(), 4);
    // onLineChange comes for each of the three accepted reports, also for the last, which leaves
    // the shown state as it was.
    QCOMPARE(online.count(), 3);
    // An unknown terminal type changes nothing.
    record->updateState(PersonData::Online, 9);
    record->updateState(PersonData::Online, 0);
    QCOMPARE(int(record->desktopState()), int(PersonData::DoNotDisturb));
    QCOMPARE(online.count(), 3);
}

void TestPersonData::clearState()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_fixture->manager);
    DepNode *dept = new DepNode(QStringLiteral("D"), &model);
    model.addDepartment(dept);
    model.addPerson(new PersonNode(QStringLiteral("40"), &model), dept);
    PersonData *record = m_fixture->manager->findPersonData(QStringLiteral("40"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy online(record, &PersonData::onLineChange);

    // Clearing a record that is already offline still tells its watchers, but repaints nothing.
    record->clearState();
    QCOMPARE(online.count(), 1);
    QCOMPARE(changed.count(), 0);

    record->setOnlineQueued(true);
    record->updateState(PersonData::Away, 5);
    // Drops the signals caused by updateState, so that only those of clearState are counted below.
    changed.clear();
    record->clearState();
    QVERIFY(!record->isOnlineQueued());
    QCOMPARE(int(record->state()), int(PersonData::Offline));
    // The person row and its department.
    QCOMPARE(changed.count(), 2);
    // One from the first clearState, one from updateState and one from the second clearState.
    QCOMPARE(online.count(), 3);
}

void TestPersonData::presenceCodeTakenOver_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("desktop");
    QTest::addColumn<int>("other");

    // The tens digit gives the desktop state and the units digit the other terminal's: in 15 the 1
    // becomes 0 and the 5 becomes 3. A digit of 0 or one without a meaning, such as 9 or 7,
    // becomes 5, offline.
    QTest::newRow("15") << 15 << 0 << 3;
    QTest::newRow("0") << 0 << 5 << 5;
    QTest::newRow("31") << 31 << 2 << 0;
    QTest::newRow("unknown digits") << 97 << 5 << 5;
}

void TestPersonData::presenceCodeTakenOver()
{
    QFETCH(int, code);
    QFETCH(int, desktop);
    QFETCH(int, other);

    DataManager *manager = m_fixture->manager.get();
    // The code arrives before there is a record for the user, so the manager holds it until one is
    // built.
    manager->setPresenceCode(QStringLiteral("50"), code);
    PersonNode node(QStringLiteral("50"), nullptr, *m_fixture->manager);
    QCOMPARE(int(node.personData()->desktopState()), desktop);
    QCOMPARE(int(node.personData()->otherState()), other);
    // Building the record uses the code up, even when its digits meant nothing, so it cannot be
    // applied a second time to a later record.
    QVERIFY(!manager->presenceCode(QStringLiteral("50"), nullptr));
}

// One change reaches every model that shows the user, then the record's
// own watchers.
void TestPersonData::updateDataFansOut()
{
    BaseModel first(new DepNode(QString(), nullptr), *m_fixture->manager);
    BaseModel second(new DepNode(QString(), nullptr), *m_fixture->manager);
    DepNode *dept = new DepNode(QStringLiteral("D"), &first);
    first.addDepartment(dept);
    first.addPerson(new PersonNode(QStringLiteral("60"), &first));
    first.addPerson(new PersonNode(QStringLiteral("60"), &first), dept);
    second.addPerson(new PersonNode(QStringLiteral("61"), &second));
    second.addPerson(new PersonNode(QStringLiteral("60"), &second));
    PersonNode holder(QStringLiteral("60"), nullptr, *m_fixture->manager);
    PersonData *record = holder.personData();

    QStringList log;
    connect(&first, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
                QCOMPARE(from, to);
                QCOMPARE(roles, (QVector<int>{Qt::DisplayRole, NoteRole}));
                log.append(QStringLiteral("first:%1").arg(from.data(IdRole).toString()));
            });
    connect(&second, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &, const QVector<int> &) {
                log.append(QStringLiteral("second:%1").arg(from.row()));
            });
    connect(record, &PersonData::dataChanged, this, [&](const QVector<int> &roles) {
        QCOMPARE(roles, (QVector<int>{Qt::DisplayRole, NoteRole}));
        log.append(QStringLiteral("record"));
    });

    record->updateData({Qt::DisplayRole, NoteRole});
    // Both nodes in the first model report, the one under the department included. In the second
    // model user 60 sits at row 1, behind 61. The record's own signal comes last, when the models
    // have already been told.
    QCOMPARE(log, (QStringList{"first:60", "first:60", "second:1", "record"}));
}

void TestPersonData::columnsReadAndWritten()
{
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("70"), QStringLiteral("Col")));
    PersonNode node(QStringLiteral("70"), nullptr, *m_fixture->manager);
    PersonData *record = node.personData();

    // The mask decides what is written. The address is in the map but not in the mask, so its
    // column stays untouched.
    record->setDatas(PersonData::ShortNumberField, {{PersonData::ShortNumberField, QStringLiteral("8001")},
                                                    {PersonData::AddressField, QStringLiteral("ignored")}});
    QCOMPARE(DirectoryFixture::column(QStringLiteral("70"), QStringLiteral("Short_Number")).toString(),
             QStringLiteral("8001"));
    QVERIFY(DirectoryFixture::column(QStringLiteral("70"), QStringLiteral("Address")).isNull());

    // Here the mask names more than the map holds: the position has no value and 0x0100 is not a
    // known field. Neither may stop the address from being written.
    record->setDatas(PersonData::AddressField | PersonData::PositionField | 0x0100,
                     {{PersonData::AddressField, QStringLiteral("Room 5")}});
    QCOMPARE(DirectoryFixture::column(QStringLiteral("70"), QStringLiteral("Address")).toString(),
             QStringLiteral("Room 5"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("70"), QStringLiteral("Position")).toString(), QString());
    QCOMPARE(DirectoryFixture::column(QStringLiteral("70"), QStringLiteral("Name")).toString(),
             QStringLiteral("Col"));

    const QMap<int, QVariant> two = record->getDatas(PersonData::PositionField | PersonData::AddressField);
    // QMap sorts by key, so the order follows the field values and not the order in the mask.
    QCOMPARE(two.keys(), (QList<int>{PersonData::PositionField, PersonData::AddressField}));
    QCOMPARE(two.value(PersonData::AddressField).toString(), QStringLiteral("Room 5"));
    QVERIFY(record->getDatas(0x0100 | 0x0001 | 0x2000).isEmpty());
    // -1 sets all bits, so this asks for every field at once, and 11 of them are backed by a
    // column.
    QCOMPARE(record->getDatas(-1).size(), 11);

    // No row: nothing read, nothing created.
    PersonNode ghost(QStringLiteral("71"), nullptr, *m_fixture->manager);
    QVERIFY(ghost.personData()->getDatas(-1).isEmpty());
    ghost.personData()->setDatas(PersonData::TelField, {{PersonData::TelField, QStringLiteral("1")}});
    // An invalid QVariant means that there is no row at all, whereas the unset address of user 70
    // was read from an existing row.
    QVERIFY(!DirectoryFixture::column(QStringLiteral("71"), QStringLiteral("Tel")).isValid());
}

// Letter avatars are painted with the application font, so this test needs a GUI application. The
// test defined further down still runs, because moc needs only its declaration in the class.
QTEST_MAIN(TestPersonData)
#include "tst_persondata.moc"

// A burst of messages from senders nobody knows gives them their rows in a
// few statements: a thousand times a user's burst, repeats and all.
void TestPersonData::sendersSignedTogether()
{
    DataManager *manager = m_fixture->manager.get();
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("KNOWN"), QStringLiteral("Kept")));
    manager->signPersonName(QStringLiteral("SIGNED"), QStringLiteral("First"), QStringLiteral("s1"));
    const int count = 2000;
    QVector<PersonRowStore::Signature> senders;
    for (int i = 0; i < count; ++i)
        senders.append({QStringLiteral("S%1").arg(i), QStringLiteral("Sender %1").arg(i), QStringLiteral("site")});
    // The burst ends with the awkward cases: an id repeated under another name, a user who has a
    // row already, one signed before the burst, and a name of 100000 characters.
    senders.append({QStringLiteral("S7"), QStringLiteral("Again"), QStringLiteral("site")});
    senders.append({QStringLiteral("KNOWN"), QStringLiteral("Forged"), QStringLiteral("site")});
    senders.append({QStringLiteral("SIGNED"), QStringLiteral("Second"), QStringLiteral("site")});
    senders.append({QStringLiteral("LONG"), QString(100000, QLatin1Char('n')), QStringLiteral("site")});
    {
        // The block ends this count before the checks below read the database themselves.
        StatementCount statements;
        manager->signPersonNames(senders);
        // A signature binds three values, so one statement takes a third of IdsPerStatement in
        // rows. With 499, for example, that is 166 rows a statement and a limit of 2000 / 166 + 1
        // = 13.
        QVERIFY2(statements.count("vel_User") <= count / (PersonRowStore::IdsPerStatement / 3) + 1,
                 qPrintable(statements.summary()));
    }
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("S%1").arg(i);
    ids << QStringLiteral("KNOWN") << QStringLiteral("SIGNED") << QStringLiteral("LONG");
    const QHash<QString, PersonRow> rows = PersonRowStore(*manager->userDatabase()).rows(ids);
    // 2000 numbered senders and the three special ones, each with exactly one row; the repeated S7
    // adds none.
    QCOMPARE(rows.size(), ids.size());
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("S0"))).name, QStringLiteral("Sender 0"));
    // The first name given for an id stays, whether it came earlier in the same burst, from a
    // single signing or from a row already there. A message can therefore not rename a known user.
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("S7"))).name, QStringLiteral("Sender 7"));
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("S1999"))).ssid, QStringLiteral("site"));
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("KNOWN"))).name, QStringLiteral("Kept"));
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("SIGNED"))).name, QStringLiteral("First"));
    QCOMPARE(rows.value(PersonRowStore::key(QStringLiteral("LONG"))).name,
             BoundedName::name(QString(100000, QLatin1Char('n'))));

    // Signed once on this connection: the next burst from them costs nothing.
    StatementCount again;
    manager->signPersonNames(senders);
    // Counted without a filter, so not even a lookup of the known ids may reach the database.
    QCOMPARE(again.count(), 0);
}
