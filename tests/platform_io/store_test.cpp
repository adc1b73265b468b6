#include "testing.h"

#include "engine/base/files.h"
#include "engine/device/images.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("prefs.json"));
        store().open(path);
    }
    void TearDown() override
    {
        store().deleteAll();
        store().open(dir.filePath(QStringLiteral("closed.json")));
    }
    static orb::PreferenceStore& store() { return orb::PreferenceStore::instance(); }
    void reopen()
    {
        store().open(dir.filePath(QStringLiteral("other.json")));
        store().open(path);
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(PrefsFile, ValuesSurviveReopeningWithTheirTypes)
{
    store().setInt(QStringLiteral("UserLevel"), 12);
    store().setFloat(QStringLiteral("SoundEFXVolume"), 0.3f);
    store().setString(QStringLiteral("LastSpinDate"), QStringLiteral("638712345678901234"));
    store().setString(QStringLiteral("Empty"), QString());
    store().setFloat(QStringLiteral("Whole"), 1.0f);
    store().flush();
    reopen();

    EXPECT_EQ(store().getInt(QStringLiteral("UserLevel"), 1), 12);
    EXPECT_EQ(store().getFloat(QStringLiteral("SoundEFXVolume"), 1.0f), 0.3f);
    EXPECT_EQ(store().getString(QStringLiteral("LastSpinDate"), QStringLiteral("0")), QStringLiteral("638712345678901234"));
    EXPECT_TRUE(store().hasKey(QStringLiteral("Empty")));
    EXPECT_EQ(store().getString(QStringLiteral("Empty"), QStringLiteral("d")), QString());
    // A key of another type reads as the default.
    EXPECT_EQ(store().getInt(QStringLiteral("Whole"), -1), -1);
    EXPECT_EQ(store().getFloat(QStringLiteral("UserLevel"), 2.5f), 2.5f);
    EXPECT_EQ(store().getString(QStringLiteral("UserLevel"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(store().getInt(QStringLiteral("Absent"), 1), 1);
    EXPECT_FALSE(store().hasKey(QStringLiteral("Absent")));
}

TEST_F(PrefsFile, SetsReachTheFileWithoutFlushSoonAfter)
{
    store().setInt(QStringLiteral("RankGameClicked"), 1);
    EXPECT_TRUE(orbtest::spinUntil([&] { return QFile::exists(path); }, 2000));
    const auto bytes = orb::Files::readAll(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->contains("RankGameClicked"));
}

TEST_F(PrefsFile, DeleteKeyAndDeleteAllPersist)
{
    store().setInt(QStringLiteral("A"), 1);
    store().setInt(QStringLiteral("B"), 2);
    store().flush();
    store().deleteKey(QStringLiteral("A"));
    store().flush();
    reopen();
    EXPECT_FALSE(store().hasKey(QStringLiteral("A")));
    EXPECT_TRUE(store().hasKey(QStringLiteral("B")));
    store().deleteAll();
    store().flush();
    reopen();
    EXPECT_FALSE(store().hasKey(QStringLiteral("B")));
}

TEST_F(PrefsFile, CorruptFileReadsEmptyAndIsKeptAside)
{
    store().open(dir.filePath(QStringLiteral("parked.json")));
    ASSERT_TRUE(orb::Files::writeAll(path, "{\"UserLevel\": {\"int\": 3"));
    orb::log::Capture log;
    store().open(path);
    EXPECT_FALSE(store().hasKey(QStringLiteral("UserLevel")));
    EXPECT_EQ(store().getInt(QStringLiteral("UserLevel"), 1), 1);
    EXPECT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().value(0).first, orb::log::Level::Warning);
    EXPECT_EQ(orb::Files::readAll(path + QStringLiteral(".bad")), std::optional<QByteArray>("{\"UserLevel\": {\"int\": 3"));

    // The store works on: the next write makes a good file again.
    store().setInt(QStringLiteral("UserLevel"), 4);
    store().flush();
    reopen();
    EXPECT_EQ(store().getInt(QStringLiteral("UserLevel")), 4);
}

TEST_F(PrefsFile, EntriesOfUnknownShapeAreSkipped)
{
    store().open(dir.filePath(QStringLiteral("parked.json")));
    ASSERT_TRUE(orb::Files::writeAll(path, R"({"Good":{"int":5},"Bare":5,"Wrong":{"int":"x"},"Two":{"int":1,"float":2}})"));
    orb::log::Capture log;
    store().open(path);
    EXPECT_EQ(store().getInt(QStringLiteral("Good")), 5);
    EXPECT_FALSE(store().hasKey(QStringLiteral("Bare")));
    EXPECT_FALSE(store().hasKey(QStringLiteral("Wrong")));
    EXPECT_FALSE(store().hasKey(QStringLiteral("Two")));
    EXPECT_TRUE(log.contains(QStringLiteral("3 unreadable entries")));
}

// ---- files ---------------------------------------------------------------------------------------------

TEST(Files, WriteCreatesFoldersReplacesAndLists)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("persistent/general/fb_picture.png"));
    EXPECT_FALSE(orb::Files::exists(file));
    EXPECT_FALSE(orb::Files::readAll(file).has_value());
    ASSERT_TRUE(orb::Files::writeAll(file, "one"));
    ASSERT_TRUE(orb::Files::writeAll(file, "two"));
    EXPECT_EQ(orb::Files::readAll(file), std::optional<QByteArray>("two"));
    ASSERT_TRUE(orb::Files::writeAll(dir.filePath(QStringLiteral("persistent/general/a.png")), ""));
    EXPECT_EQ(orb::Files::readAll(dir.filePath(QStringLiteral("persistent/general/a.png"))), std::optional<QByteArray>(""));
    EXPECT_EQ(orb::Files::list(dir.filePath(QStringLiteral("persistent/general"))),
              (QStringList{QStringLiteral("a.png"), QStringLiteral("fb_picture.png")}));
    EXPECT_TRUE(orb::Files::remove(file));
    EXPECT_FALSE(orb::Files::remove(file));
    EXPECT_TRUE(orb::Files::list(dir.filePath(QStringLiteral("absent"))).isEmpty());
}

TEST(Files, WriteIntoAFileInPlaceOfAFolderFailsWithAWarning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(orb::Files::writeAll(dir.filePath(QStringLiteral("blocker")), "x"));
    orb::log::Capture log;
    EXPECT_FALSE(orb::Files::writeAll(dir.filePath(QStringLiteral("blocker/inner.txt")), "y"));
    EXPECT_EQ(log.entries().size(), 1);
}

// ---- images --------------------------------------------------------------------------------------------

namespace {
QImage testPicture(bool withAlpha)
{
    QImage image(40, 30, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(withAlpha ? Qt::transparent : Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 30, QColor(200, 30, 30));
    return image;
}
} // namespace

TEST(Images, JpegAndPngDecodeByContent)
{
    const QImage picture = testPicture(false);
    const QByteArray jpeg = orb::encodeJpeg(picture);
    const QByteArray png = orb::encodePng(picture);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    for (const QByteArray& bytes : {jpeg, png}) {
        const QImage back = orb::decodeImage(bytes);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), picture.size());
        const QColor left = back.pixelColor(5, 15);
        EXPECT_NEAR(left.red(), 200, 12);
        EXPECT_NEAR(left.green(), 30, 12);
    }
    EXPECT_TRUE(orb::decodeImage("not an image").isNull());
    EXPECT_TRUE(orb::decodeImage({}).isNull());
    EXPECT_GT(orb::encodeJpeg(picture, 100).size(), orb::encodeJpeg(picture, 5).size());
}

TEST(Images, JpegOfATransparentPictureIsFlattenedOnWhite)
{
    const QImage back = orb::decodeImage(orb::encodeJpeg(testPicture(true)));
    ASSERT_FALSE(back.isNull());
    EXPECT_GT(back.pixelColor(35, 15).lightness(), 240);
}

TEST(Images, SpriteIsNullWithoutTexture)
{
    EXPECT_TRUE(orb::Sprite{}.isNull());
    EXPECT_FALSE((orb::Sprite{testPicture(false), QRectF(0, 0, 40, 30), QPointF(0.5, 0.5)}).isNull());
}
