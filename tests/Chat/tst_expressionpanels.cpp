#include "support/runningapp.h"
#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/customexpressionwidget.h"
#include "Chat/Expression/expressiontablewidget.h"
#include "Chat/Expression/expressionwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "support/apptestmain.h"
#include "Text/frameplayer.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/picturebytes.h"
#include "Data/Store/userdatabase.h"
#include "Data/datamanager.h"
#include "Data/picturedecodeservice.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

void send(QTableWidget *table, QEvent::Type type, const QPoint &pos)
{
    QMouseEvent event(type, pos, table->viewport()->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &event);
}

QPoint cellCentre(QTableWidget *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

QStringList guids(const QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            out << (item ? item->data(CustomExpressionTableWidget::FaceGuidRole).toString()
                         : QStringLiteral("-"));
        }
    }
    while (!out.isEmpty() && out.last() == QLatin1String("-"))
        out.removeLast();
    return out;
}

} // namespace

class TestExpressionPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void builtInGridHoldsTheFacesInPictureOrder();
    void builtInHoverFramesOneFace();
    void builtInClickReportsCodeAndCloses();
    void builtInNamesFollowTheTranslation();

    void customGridFillsRowByRow_data();
    void customGridFillsRowByRow();
    void customFacesLoadInConfirmationOrder();
    void customFaceBoxes();
    void customHoverPlaysOnlyWithinTheMovieBound_data();
    void customHoverPlaysOnlyWithinTheMovieBound();
    void customHoverSweepKeepsOneFacesFrames();
    void customSingleDeletionsKeepTheFreeCell();
    void customSelectAllDeletionPacks();
    void customManageModePressesAndClicks();
    void customFaceFilesAreNamedByFileId_data();
    void customFaceFilesAreNamedByFileId();

private:
    QString picture(const QSize &size);
    // The application's one service, as the popup hands it on.
    static PictureDecodeService &pictures() { return runningApp()->dataManager()->pictures(); }
    void addRow(const QString &guid, const QString &path, const QString &addTime);

    QTemporaryDir m_dir;
    int m_pictures = 0;
    // Never opened: its stores run on the connection the test registered.
    UserDatabase m_database;
};

void TestExpressionPanels::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), UserDatabase::connectionName());
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
}

void TestExpressionPanels::init()
{
    QSqlQuery query(UserDatabase::connection());
    query.exec(QStringLiteral("DROP TABLE IF EXISTS vel_User_Face"));
    QVERIFY(query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS vel_User_Face (Face_Guid varchar(50) COLLATE NOCASE PRIMARY "
        "KEY,Face_Id varchar(255),File_Path varchar(255), Add_Time datetime);")));
}

QString TestExpressionPanels::picture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((m_pictures * 37) % 360, 200, 200));
    const QString path = m_dir.filePath(QStringLiteral("face%1.png").arg(m_pictures++));
    image.save(path);
    return path;
}

void TestExpressionPanels::addRow(const QString &guid, const QString &path, const QString &addTime)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("INSERT INTO vel_User_Face VALUES (?, ?, ?, ?)"));
    query.addBindValue(guid);
    query.addBindValue(QStringLiteral("id-") + guid);
    query.addBindValue(path);
    query.addBindValue(addTime);
    QVERIFY(query.exec());
}

void TestExpressionPanels::builtInGridHoldsTheFacesInPictureOrder()
{
    ExpressionWidget panel(nullptr, &runningApp()->chatManager()->m_emoticonMap);
    QTableWidget *table = panel.table();
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->columnCount(), 10);
    QCOMPARE(panel.sizeHint(), QSize(310, 190));
    const QStringList names = ExpressionWidget::shortNames();
    QCOMPARE(names.size(), 58);
    for (int i = 0; i < names.size(); ++i) {
        const QTableWidgetItem *item = table->item(i / 10, i % 10);
        QVERIFY(item);
        QCOMPARE(item->text(), names.at(i));
        QCOMPARE(item->data(Qt::UserRole).toString(), QStringLiteral(":/images/Chat/%1.png").arg(i));
        QVERIFY(!item->icon().isNull());
    }
    QVERIFY(!table->item(5, 8));
    QVERIFY(!table->item(5, 9));
    QCOMPARE(table->item(0, 0)->toolTip(), QStringLiteral("/:wx"));
    QCOMPARE(table->item(5, 7)->text(), QStringLiteral("yy"));
}

void TestExpressionPanels::builtInHoverFramesOneFace()
{
    ExpressionWidget panel(nullptr, &runningApp()->chatManager()->m_emoticonMap);
    panel.show();
    ExpressionTableWidget *table = panel.table();
    QLabel *frame = table->hoverFrame();

    send(table, QEvent::MouseMove, cellCentre(table, 0, 0));
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(frame->geometry().bottomRight(), table->visualItemRect(table->item(0, 0)).bottomRight()
                                                  + QPoint(1, 1));
    QCOMPARE(frame->pixmap().size(), QSize(30, 30));
    const qint64 key = frame->pixmap().cacheKey();
    send(table, QEvent::MouseMove, cellCentre(table, 0, 0) + QPoint(3, 2));
    QCOMPARE(frame->pixmap().cacheKey(), key);

    send(table, QEvent::MouseMove, cellCentre(table, 2, 3));
    QCOMPARE(frame->geometry(), table->visualItemRect(table->item(2, 3)).adjusted(-1, -1, 1, 1));
    QVERIFY(frame->pixmap().cacheKey() != key);

    send(table, QEvent::MouseMove, cellCentre(table, 5, 9));
    QVERIFY(!frame->isVisible());
    QEvent leave(QEvent::Leave);
    send(table, QEvent::MouseMove, cellCentre(table, 1, 1));
    QVERIFY(frame->isVisible());
    QApplication::sendEvent(table, &leave);
    QVERIFY(!frame->isVisible());
}

void TestExpressionPanels::builtInClickReportsCodeAndCloses()
{
    ExpressionWidget panel(nullptr, &runningApp()->chatManager()->m_emoticonMap);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy selected(&panel, &ExpressionWidget::expressionSelected);
    QSignalSpy hidden(&panel, &ExpressionWidget::sgnHide);
    ExpressionTableWidget *table = panel.table();

    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, 5, 8));
    QCOMPARE(selected.count(), 0);
    QVERIFY(panel.isVisible());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, 1, 4));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("/:jiong"));
    QCOMPARE(selected.at(0).at(1).toString(), QStringLiteral(":/images/Chat/14.png"));
    QVERIFY(!panel.isVisible());
    QCOMPARE(hidden.count(), 1);
}

void TestExpressionPanels::builtInNamesFollowTheTranslation()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    ExpressionWidget panel(nullptr, &runningApp()->chatManager()->m_emoticonMap);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(panel.table()->item(0, 0)->toolTip(), QStringLiteral("微笑"));
    QCOMPARE(panel.table()->item(5, 5)->toolTip(), QStringLiteral("OK"));
}

void TestExpressionPanels::customGridFillsRowByRow_data()
{
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("nextRow");
    QTest::addColumn<int>("nextColumn");
    QTest::newRow("empty") << 0 << 3 << 0 << 0;
    QTest::newRow("one row full") << 5 << 3 << 0 << 5;
    QTest::newRow("eleventh") << 11 << 3 << 2 << 1;
    QTest::newRow("fifteen") << 15 << 3 << 2 << 5;
    QTest::newRow("sixteenth") << 16 << 4 << 3 << 1;
}

void TestExpressionPanels::customGridFillsRowByRow()
{
    QFETCH(int, faces);
    QFETCH(int, rows);
    QFETCH(int, nextRow);
    QFETCH(int, nextColumn);
    const QString path = picture(QSize(40, 40));
    for (int i = 0; i < faces; ++i)
        addRow(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), path,
               QStringLiteral("2024-01-01 10:00:%1.000").arg(i, 2, 10, QLatin1Char('0')));
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    QCOMPARE(page.table()->rowCount(), rows);
    QCOMPARE(page.table()->columnCount(), 5);
    QCOMPARE(page.nextRow(), nextRow);
    QCOMPARE(page.nextColumn(), nextColumn);
    QCOMPARE(guids(page.table()).size(), faces);
}

void TestExpressionPanels::customFacesLoadInConfirmationOrder()
{
    addRow(QStringLiteral("LATE"), picture(QSize(20, 20)), QStringLiteral("2024-05-01 08:00:00.000"));
    addRow(QStringLiteral("EARLY"), picture(QSize(20, 20)), QStringLiteral("2023-05-01 08:00:00.000"));
    addRow(QStringLiteral("UNCONFIRMED"), picture(QSize(20, 20)), QString());
    addRow(QStringLiteral("NOT-DOWNLOADED"), QString(), QStringLiteral("2022-01-01 08:00:00.000"));
    addRow(QStringLiteral("BROKEN"), m_dir.filePath(QStringLiteral("missing.png")),
           QStringLiteral("2022-01-02 08:00:00.000"));
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    // Nothing of a face's file is read on the window's thread: the broken
    // one holds its cell until the service has tried it.
    QCOMPARE(guids(page.table()), QStringList({"UNCONFIRMED", "BROKEN", "EARLY", "LATE"}));
    QCOMPARE(page.nextColumn(), 4);
    QTRY_COMPARE(guids(page.table()), QStringList({"UNCONFIRMED", "EARLY", "LATE"}));
    QCOMPARE(page.nextColumn(), 3);
    QCOMPARE(page.table()->item(0, 1)->data(CustomExpressionTableWidget::FaceIdRole).toString(),
             QStringLiteral("id-EARLY"));
}

void TestExpressionPanels::customFaceBoxes()
{
    const DecodeWork work;
    const qint64 headers = PictureDecoder::headerReads();
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    page.addExpression(picture(QSize(100, 50)), QStringLiteral("WIDE"), QString());
    page.addExpression(picture(QSize(30, 20)), QStringLiteral("SMALL"), QString());
    CustomExpressionTableWidget *table = page.table();
    // A placeholder of a whole cell until the service has read the header;
    // then each side of the natural size is clamped on its own.
    QCOMPARE(table->item(0, 0)->data(CustomExpressionTableWidget::FaceSizeRole).toSize(), QSize(50, 50));
    QCOMPARE(table->item(0, 1)->data(CustomExpressionTableWidget::FaceSizeRole).toSize(), QSize(50, 50));
    QTRY_COMPARE(table->waitingFaces(), 0);
    QCOMPARE(table->item(0, 0)->data(CustomExpressionTableWidget::FaceSizeRole).toSize(), QSize(50, 50));
    QCOMPARE(table->item(0, 1)->data(CustomExpressionTableWidget::FaceSizeRole).toSize(), QSize(30, 20));
    // The picture itself is decoded within the box, its shape kept.
    QCOMPARE(table->item(0, 0)->data(CustomExpressionTableWidget::PictureRole).value<QImage>().size(), QSize(50, 25));
    QCOMPARE(work.guiDecodes(), 0);
    QCOMPARE(work.inProcess(), 0);
    QCOMPARE(PictureDecoder::headerReads(), headers);

    send(table, QEvent::MouseMove, cellCentre(table, 0, 0));
    QVERIFY(table->previewFrame()->isVisible());
    QCOMPARE(table->previewFrame()->pixmap().size(), QSize(50, 50));
    QCOMPARE(table->previewFrame()->geometry().topLeft(), QPoint(0, 0));
    send(table, QEvent::MouseMove, cellCentre(table, 0, 1));
    QCOMPARE(table->previewFrame()->pixmap().size(), QSize(30, 20));
    send(table, QEvent::MouseMove, cellCentre(table, 2, 2));
    QVERIFY(!table->previewFrame()->isVisible());

    // Drawn stretched into the box: a 100 x 50 face fills 50 x 50.
    const QImage shot = table->viewport()->grab().toImage();
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    const QColor face = shot.pixelColor(cell.center() + QPoint(0, 22));
    QVERIFY(face != shot.pixelColor(cell.center() + QPoint(0, 27)));
    QCOMPARE(face, shot.pixelColor(cell.center() - QPoint(0, 22)));
}

void TestExpressionPanels::customHoverPlaysOnlyWithinTheMovieBound_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<QSize>("box");
    QTest::newRow("still picture") << pngBytes(Qt::black, QSize(40, 40)) << false << QSize(40, 40);
    QTest::newRow("small animation") << hugeGif(QSize(40, 40)) << true << QSize(40, 40);
    QTest::newRow("wide animation, stretched") << animatedGif(QSize(100, 50), 3, 2) << true << QSize(50, 50);
    QTest::newRow("animation past the movie bound") << hugeGif(QSize(2049, 2048)) << false << QSize(50, 50);
}

// The hover shows the worker's still at once; only an animation within the
// movie bounds plays, from frames the service decoded, asked once a face.
void TestExpressionPanels::customHoverPlaysOnlyWithinTheMovieBound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plays);
    QFETCH(QSize, box);
    const QString path = m_dir.filePath(QStringLiteral("hover%1").arg(m_pictures++));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const DecodeWork work;
    const qint64 headers = PictureDecoder::headerReads();
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    page.addExpression(path, QStringLiteral("H"), QString());
    CustomExpressionTableWidget *table = page.table();
    QTableWidgetItem *face = table->item(0, 0);
    QVERIFY(face);
    QTRY_COMPARE(table->waitingFaces(), 0);
    QCOMPARE(face->data(CustomExpressionTableWidget::FaceSizeRole).toSize(), box);
    QVERIFY(!face->data(CustomExpressionTableWidget::PictureRole).value<QImage>().isNull());

    // From an empty cell, so the pointer moves wherever the last row left it.
    QTest::mouseMove(table->viewport(), cellCentre(table, 2, 2));
    QTest::mouseMove(table->viewport(), cellCentre(table, 0, 0));
    QTRY_VERIFY(table->previewFrame()->isVisible());
    FramePlayer *player = table->previewPlayer();
    if (plays) {
        QTRY_VERIFY(table->isPreviewPlaying());
        QTRY_VERIFY(player->currentFrame() > 0);
        QCOMPARE(player->currentImage().size(), box);
    } else {
        // Known once the header, or the refused frames, came back.
        QTRY_VERIFY(!face->data(CustomExpressionTableWidget::PlayableRole).toBool());
        QVERIFY(!table->isPreviewPlaying());
        QVERIFY(!player->hasFrames());
    }
    QCOMPARE(table->previewFrame()->pixmap().size(), box);

    // Back over the same face: its frames are not asked for again.
    const qint64 asked = pictures().helperRequests();
    QTest::mouseMove(table->viewport(), cellCentre(table, 2, 2));
    QVERIFY(!table->isPreviewPlaying());
    QTest::mouseMove(table->viewport(), cellCentre(table, 0, 0));
    QCOMPARE(table->isPreviewPlaying(), plays);
    QCOMPARE(pictures().helperRequests(), asked);
    QCOMPARE(pictures().pending(), 0);

    // Nothing of the file was read or decoded in this process.
    QCOMPARE(work.guiDecodes(), 0);
    QCOMPARE(work.inProcess(), 0);
    QCOMPARE(PictureDecoder::headerReads(), headers);
}

// A pointer swept over the grid again and again asks for the frames of the
// face it stops on, not of each it crossed, and holds only that face's.
void TestExpressionPanels::customHoverSweepKeepsOneFacesFrames()
{
    constexpr int Faces = 15;
    constexpr int Sweeps = 100;
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    for (int i = 0; i < Faces; ++i) {
        // Told apart by their frame counts.
        const QString path = m_dir.filePath(QStringLiteral("sweep%1.gif").arg(i));
        const QByteArray gif = animatedGif(QSize(40, 40), i + 2, 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        file.close();
        page.addExpression(path, QStringLiteral("S%1").arg(i), QString());
    }
    CustomExpressionTableWidget *table = page.table();
    QTRY_COMPARE(table->waitingFaces(), 0);
    const qint64 asked = pictures().helperRequests();
    for (int sweep = 0; sweep < Sweeps; ++sweep) {
        for (int i = 0; i < Faces; ++i)
            send(table, QEvent::MouseMove, cellCentre(table, i / 5, i % 5));
    }
    QTRY_VERIFY(table->isPreviewPlaying());
    QCOMPARE(pictures().pending(), 0);
    QVERIFY2(pictures().helperRequests() - asked <= 2,
             qPrintable(QString::number(pictures().helperRequests() - asked)));
    QCOMPARE(table->previewPlayer()->frameCount(), Faces + 1);
}

void TestExpressionPanels::customSingleDeletionsKeepTheFreeCell()
{
    const QString path = picture(QSize(30, 30));
    for (int i = 0; i < 21; ++i)
        addRow(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), path,
               QStringLiteral("2024-01-01 10:00:%1.000").arg(i, 2, 10, QLatin1Char('0')));
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    CustomExpressionTableWidget *table = page.table();
    QCOMPARE(table->rowCount(), 5);
    page.setTableManageState(true);

    send(table, QEvent::MouseButtonPress, cellCentre(table, 0, 1));
    send(table, QEvent::MouseButtonRelease, cellCentre(table, 0, 1));
    QCOMPARE(table->selection().size(), 1);
    QSignalSpy finished(table, &CustomExpressionTableWidget::deleteFinished);
    table->deleteSelectedItems();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(page.nextRow(), 4);
    QCOMPARE(page.nextColumn(), 0);
    QStringList expected;
    for (int i = 0; i < 21; ++i)
        expected << QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
    expected.removeAt(1);
    QCOMPARE(guids(table), expected);

    send(table, QEvent::MouseButtonPress, cellCentre(table, 3, 4));
    table->deleteSelectedItems();
    expected.removeAt(19);
    QCOMPARE(guids(table), expected);
    QCOMPARE(page.nextRow(), 3);
    QCOMPARE(page.nextColumn(), 4);
    QCOMPARE(table->rowCount(), 4);

    page.addExpression(path, QStringLiteral("NEW1"), QString());
    page.addExpression(path, QStringLiteral("NEW2"), QString());
    QCOMPARE(guids(table), expected + QStringList({"NEW1", "NEW2"}));
    QCOMPARE(table->rowCount(), 5);
}

void TestExpressionPanels::customSelectAllDeletionPacks()
{
    const QString path = picture(QSize(30, 30));
    for (int i = 0; i < 16; ++i)
        addRow(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), path,
               QStringLiteral("2024-01-01 10:00:%1.000").arg(i, 2, 10, QLatin1Char('0')));
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    CustomExpressionTableWidget *table = page.table();
    page.setTableManageState(true);
    page.selectAll();
    QCOMPARE(table->markCount(), 16);
    QCOMPARE(table->selection().size(), 16);
    table->deleteSelectedItems();
    QCOMPARE(guids(table), QStringList());
    QCOMPARE(table->markCount(), 0);
    QCOMPARE(page.nextRow(), 0);
    QCOMPARE(page.nextColumn(), 0);
    QCOMPARE(table->rowCount(), 3);

    for (int i = 0; i < 16; ++i)
        page.addExpression(path, QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), QString());
    QCOMPARE(table->rowCount(), 4);
    page.selectAll();
    // A press after select-all leaves one face selected.
    send(table, QEvent::MouseButtonPress, cellCentre(table, 2, 0));
    QCOMPARE(table->selection().size(), 1);
    QCOMPARE(table->markCount(), 16);
    table->deleteSelectedItems();
    QCOMPARE(table->markCount(), 0);
    page.setTableManageState(false);
    QCOMPARE(guids(table).size(), 15);
}

void TestExpressionPanels::customManageModePressesAndClicks()
{
    const QString path = picture(QSize(30, 30));
    CustomExpressionWidget page{UserFaceStore(m_database), pictures()};
    page.show();
    page.addExpression(path, QStringLiteral("A"), QString());
    page.addExpression(path, QStringLiteral("B"), QString());
    CustomExpressionTableWidget *table = page.table();
    QSignalSpy clicked(&page, &CustomExpressionWidget::customItemClicked);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, 0, 1));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), path);

    page.setTableManageState(true);
    send(table, QEvent::MouseButtonPress, cellCentre(table, 0, 0));
    QCOMPARE(table->selection().size(), 1);
    QVERIFY(table->previewFrame()->isVisible());
    // Moving and leaving change nothing in manage mode.
    send(table, QEvent::MouseMove, cellCentre(table, 0, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table, &leave);
    QVERIFY(table->previewFrame()->isVisible());
    send(table, QEvent::MouseButtonPress, cellCentre(table, 2, 4));
    QVERIFY(table->selection().isEmpty());

    page.setTableManageState(false);
    QVERIFY(!table->previewFrame()->isVisible());
}

void TestExpressionPanels::customFaceFilesAreNamedByFileId_data()
{
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("uuid") << "0A1B-2C" << ".gif" << "/faces/0A1B-2C.gif";
    QTest::newRow("no extension") << "ABC" << "" << "/faces/ABC";
    QTest::newRow("climbs out") << "../../etc/passwd" << ".png" << "";
    QTest::newRow("absolute") << "/tmp/x" << ".png" << "";
    QTest::newRow("extension with a path") << "ABC" << ".png/../../x" << "";
    QTest::newRow("empty") << "" << ".png" << "";
}

void TestExpressionPanels::customFaceFilesAreNamedByFileId()
{
    QFETCH(QString, fileId);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(CustomExpressionWidget::faceFilePath(QStringLiteral("/faces"), fileId, extension), expected);
}

VEL_APP_TEST_MAIN(TestExpressionPanels)
#include "tst_expressionpanels.moc"
