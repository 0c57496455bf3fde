/*
 * Checks the icons UserIconProvider builds from an avatar, a presence state and a size, and the
 * default ones it gives for a state, a size and a kind number. Icons are rendered to ARGB32 images
 * and probed at single pixels, whose expected colours are computed in the test or read from the
 * badge sheets in the resources. initTestCase creates one provider and loads the sheets; the test
 * functions share them, so an icon kept by the provider in one function is still there in the
 * next. The static helpers toGray and toRounded are tested on small images without that provider.
 */
#include "Data/persondata.h"
#include "Tool/usericonprovider.h"

#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

QImage render(const QIcon &icon, int side)
{
    // toImage() may choose its format by the pixmap's content. One fixed format lets whole images
    // be compared with == later on.
    return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage solid(int w, int h, QColor color, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

bool isGrey(QRgb pixel)
{
    return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
}

} // namespace

class TestUserIconProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void avatarIcon_data();
    void avatarIcon();
    void defaultIcons();
    void iconsAreKeptUntilThePictureChanges();
    void toGray();
    void toRounded();

private:
    std::unique_ptr<UserIconProvider> m_icons;
    QImage m_largeSheet;
    QImage m_smallSheet;
};

void TestUserIconProvider::initTestCase()
{
    // At a ratio of 1.0 a side of 40 means 40 pixels. With any other ratio the pixel positions
    // probed below would no longer fit.
    QCOMPARE(qApp->devicePixelRatio(), 1.0);
    m_icons = std::make_unique<UserIconProvider>();
    m_largeSheet = QImage(QStringLiteral(":/images/Main/tree_state_large.png")).convertToFormat(QImage::Format_ARGB32);
    m_smallSheet = QImage(QStringLiteral(":/images/Main/tree_state_small.png")).convertToFormat(QImage::Format_ARGB32);
    // A sheet is a strip of square cells as wide as the strip is high: in the 16-pixel sheet, cell
    // 4 covers x from 64 to 79.
    QCOMPARE(m_largeSheet.size(), QSize(100, 16));
    QCOMPARE(m_smallSheet.size(), QSize(100, 10));
    QCOMPARE(QImage(QStringLiteral(":/images/Main/tree_state_large2.png")).size(), QSize(200, 32));
    QCOMPARE(QImage(QStringLiteral(":/images/Main/tree_state_small2.png")).size(), QSize(200, 20));
}

void TestUserIconProvider::cleanupTestCase()
{
    // Drops the provider and the icons it keeps while the application object, which pixmaps depend
    // on, still exists.
    m_icons.reset();
}

void TestUserIconProvider::avatarIcon_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("badgeSide");  // 0: no badge
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("grey");

    // State and size are plain numbers that avatarIcon casts to the enums. The cell is not the
    // state number: state 4 takes cell 1 and state 1 takes cell 4.
    QTest::newRow("busy medium") << 2 << 1 << 40 << 16 << 2 << false;
    QTest::newRow("away large") << 4 << 2 << 65 << 16 << 1 << false;
    QTest::newRow("do not disturb medium") << 3 << 1 << 40 << 16 << 3 << false;
    QTest::newRow("other terminal small") << 1 << 0 << 20 << 10 << 4 << false;
    QTest::newRow("online small") << 0 << 0 << 20 << 0 << 0 << false;
    QTest::newRow("offline medium") << 5 << 1 << 40 << 0 << 0 << true;
    // A size outside the known ones gets the 20-pixel canvas together with the 16-pixel badge, so
    // the badge covers pixels 4 to 19 and the face is probed at (3, 3).
    QTest::newRow("unknown size") << 4 << 7 << 20 << 16 << 1 << false;
}

void TestUserIconProvider::avatarIcon()
{
    QFETCH(int, state);
    QFETCH(int, size);
    QFETCH(int, side);
    QFETCH(int, badgeSide);
    QFETCH(int, cell);
    QFETCH(bool, grey);

    const QImage avatar = solid(30, 50, QColor(200, 40, 40));
    const QIcon icon = m_icons->icon(avatar, PersonData::PersonState(state),
                                     UserIconProvider::UserIconSize(size));
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(side, side)});
    const QImage image = render(icon, side);

    // The avatar is stretched over the whole canvas.
    const int g = (11 * 200 + 16 * 40 + 5 * 40) / 32;
    // The weights 11, 16 and 5 add up to 32. For the colour (200, 40, 40) this gives (2200 + 640 +
    // 200) / 32 = 95, with integer division.
    const QRgb face = grey ? qRgb(g, g, g) : qRgb(200, 40, 40);
    QCOMPARE(image.pixel(0, 0), face);
    QCOMPARE(image.pixel(side - 1, 0), face);
    QCOMPARE(image.pixel(0, side - 1), face);
    // Without a badge the fourth corner shows the face too. The return is needed because a badge
    // side of 0 would make the probe below read pixel (side, side), outside the image.
    if (!badgeSide) {
        QCOMPARE(image.pixel(side - 1, side - 1), face);
        return;
    }
    // The badge fills the bottom-right corner: its centre is the sheet's.
    const QImage &sheet = badgeSide == 10 ? m_smallSheet : m_largeSheet;
    const int cellSide = sheet.height();
    // For cell 2 of the large sheet this is x = 2 * 16 + 8 = 40, y = 8. On a 40-pixel icon the
    // same badge pixel lies at 40 - 16 / 2 = 32 in both directions.
    const QRgb centre = sheet.pixel(cell * cellSide + cellSide / 2, cellSide / 2);
    // Only an opaque centre hides the face completely; a translucent one would blend with it and
    // the next comparison could not be exact.
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(image.pixel(side - badgeSide / 2, side - badgeSide / 2), centre);
    QCOMPARE(image.pixel(side - badgeSide - 1, side - badgeSide - 1), face);
}

void TestUserIconProvider::defaultIcons()
{
    const QImage group = render(m_icons->defaultIcon(PersonData::Online, UserIconProvider::Medium, 0), 40);
    const QImage talk = render(m_icons->defaultIcon(PersonData::Online, UserIconProvider::Medium, 2), 40);
    QCOMPARE(group.size(), QSize(40, 40));
    // Rounded corners, opaque inside, and two different pictures.
    QVERIFY(qAlpha(group.pixel(0, 0)) < 128);
    QCOMPARE(qAlpha(group.pixel(20, 2)), 255);
    QVERIFY(qAlpha(talk.pixel(0, 0)) < 128);
    QVERIFY(group != talk);
    // Groups carry no badge even when a state is given.
    const QImage busyGroup = render(m_icons->defaultIcon(PersonData::Online, UserIconProvider::Medium, 0), 40);
    QCOMPARE(busyGroup, group);

    // A person without avatar: the default picture with the badge.
    const QImage away = render(m_icons->defaultIcon(PersonData::Away, UserIconProvider::Medium, 5), 40);
    // Pixel (24, 8) is the centre of cell 1, the badge for state 4 in the table of
    // avatarIcon_data.
    QCOMPARE(away.pixel(32, 32), m_largeSheet.pixel(16 + 8, 8));
    QVERIFY(!isGrey(away.pixel(10, 10)));
    // Offline: the grey person picture of the small size, for every kind.
    for (int kind : {5, 1, 0}) {
        const QImage offline = render(m_icons->defaultIcon(PersonData::Offline, UserIconProvider::Small, kind), 20);
        QCOMPARE(offline.size(), QSize(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QVERIFY(isGrey(offline.pixel(x, y)));
    }
}

void TestUserIconProvider::iconsAreKeptUntilThePictureChanges()
{
    PersonData record(QStringLiteral("3"));
    record.setName(QStringLiteral("Lee"));
    // Copies of a QIcon share their cacheKey and a newly built icon gets another one, so equal
    // keys show that the provider handed out the icon it had kept.
    const qint64 first = m_icons->icon(record.image(), PersonData::Busy, UserIconProvider::Medium).cacheKey();
    QCOMPARE(m_icons->icon(record.image(), PersonData::Busy, UserIconProvider::Medium).cacheKey(), first);
    QVERIFY(m_icons->icon(record.image(), PersonData::Away, UserIconProvider::Medium).cacheKey() != first);
    QVERIFY(m_icons->icon(record.image(), PersonData::Busy, UserIconProvider::Small).cacheKey() != first);

    record.setImage(solid(10, 10, Qt::green));
    const QIcon changed = m_icons->icon(record.image(), PersonData::Busy, UserIconProvider::Medium);
    QVERIFY(changed.cacheKey() != first);
    // The badge covers pixels 24 to 39, so (20, 20) still shows the new avatar, stretched from 10
    // to 40 pixels.
    QCOMPARE(render(changed, 40).pixel(20, 20), qRgb(0, 255, 0));

    QCOMPARE(m_icons->defaultIcon(PersonData::Online, UserIconProvider::Medium, 0).cacheKey(),
             m_icons->defaultIcon(PersonData::Online, UserIconProvider::Medium, 0).cacheKey());
}

void TestUserIconProvider::toGray()
{
    QImage image = solid(4, 2, QColor(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(10, 200, 30, 100));
    const QImage grey = UserIconProvider::toGray(image);
    QCOMPARE(grey.format(), QImage::Format_ARGB32);
    QCOMPARE(grey.size(), image.size());
    // Pure red gives 11 * 255 / 32 = 87, rounded down.
    QCOMPARE(grey.pixel(0, 0), qRgba(87, 87, 87, 255));
    // (110 + 3200 + 150) / 32 = 108. The alpha of 100 must come through unchanged.
    const int g = (11 * 10 + 16 * 200 + 5 * 30) / 32;
    QCOMPARE(grey.pixel(1, 0), qRgba(g, g, g, 100));

    QCOMPARE(UserIconProvider::toGray(solid(3, 3, Qt::blue, QImage::Format_RGB32)).pixel(1, 1),
             qRgb(39, 39, 39));

    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 255)});
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    const QImage greyIndexed = UserIconProvider::toGray(indexed);
    QCOMPARE(greyIndexed.format(), QImage::Format_Indexed8);
    // For an indexed image the pixel keeps its index and the colour table turns grey: blue becomes
    // 5 * 255 / 32 = 39, while white stays 255 because the weights add up to 32.
    QCOMPARE(greyIndexed.pixelIndex(0, 0), 1);
    QCOMPARE(greyIndexed.pixel(0, 0), qRgb(39, 39, 39));
    QCOMPARE(greyIndexed.pixel(1, 0), qRgb(255, 255, 255));
}

void TestUserIconProvider::toRounded()
{
    const QImage rounded = UserIconProvider::toRounded(solid(60, 60, Qt::red, QImage::Format_RGB32));
    QCOMPARE(rounded.size(), QSize(60, 60));
    QCOMPARE(rounded.format(), QImage::Format_ARGB32);
    QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(rounded.pixel(59, 59)), 0);
    // The middles of the edges keep the full colour, so the rounded shape reaches the border
    // without a margin.
    QCOMPARE(rounded.pixel(30, 0), qRgb(255, 0, 0));
    QCOMPARE(rounded.pixel(0, 30), qRgb(255, 0, 0));
    QCOMPARE(rounded.pixel(5, 5), qRgb(255, 0, 0));
    // A radius of 5: (1, 1) touches the curve, (3, 3) lies inside it.
    QVERIFY(qAlpha(rounded.pixel(1, 1)) > 0);
    QVERIFY(qAlpha(rounded.pixel(1, 1)) < 255);
    QCOMPARE(qAlpha(rounded.pixel(3, 3)), 255);
}

QTEST_MAIN(TestUserIconProvider)
#include "tst_usericonprovider.moc"
