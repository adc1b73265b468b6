// Utilities (escaping, dates, image download, snapping) and the layout rectangles they move.
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <httplib.h>
#include <thread>

#include "engine/scene/recttransform.h"
#include "engine/scene/scrollview.h"
#include "core/utilitiescontroller.h"
#include "coretest.h"
#include "engine/base/log.h"
#include "engine/time/routine.h"

namespace {

using coretest::CoreTest;
using orb::RectTransform;
using orb::ScrollView;
using orb::UtilitiesController;

// --- Escaping and dates ---------------------------------------------------------------------------------

struct EscapeRow {
    // The input is read as UTF-8. The expected output is plain ASCII, since everything else is
    // percent-encoded.
    const char* in;
    const char* out;
};
// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it, failing rows would be printed as raw bytes.
void PrintTo(const EscapeRow& r, std::ostream* os) { *os << '"' << r.in << '"'; }

class UtilitiesEscapeTest : public ::testing::TestWithParam<EscapeRow> {};

// A literal plus must come out as %2B and a space as %20. The two last checks hold for each row,
// since form encoding, which writes a space as a plus, would be read wrongly outside a query.
TEST_P(UtilitiesEscapeTest, SpacesBecomePercent20AndNoPlusRemains)
{
    const QString out = UtilitiesController::EscapeURLFunction(QString::fromUtf8(GetParam().in));
    EXPECT_EQ(out, QString::fromLatin1(GetParam().out));
    EXPECT_FALSE(out.contains(QLatin1Char('+')));
    EXPECT_FALSE(out.contains(QLatin1Char(' ')));
}

// Non-ASCII letters are encoded byte by byte from UTF-8, so ü becomes %C3%BC and ß becomes %C3%9F.
// Letters, digits and the marks - _ . ~ stay as they are, and empty input gives empty output.
INSTANTIATE_TEST_SUITE_P(Utilities, UtilitiesEscapeTest,
                         ::testing::Values(EscapeRow{"Orbitune feedback", "Orbitune%20feedback"},
                                           EscapeRow{"1+1 = 2", "1%2B1%20%3D%202"},
                                           EscapeRow{"a&b?c#d/e", "a%26b%3Fc%23d%2Fe"},
                                           EscapeRow{"Grüße", "Gr%C3%BC%C3%9Fe"},
                                           EscapeRow{"plain-text_1.0~", "plain-text_1.0~"},
                                           EscapeRow{"", ""}));

TEST(UtilitiesChangeTime, KeepsTheDateAndKindAndSetsTheTimeOfDay)
{
    for (Qt::TimeSpec kind : {Qt::LocalTime, Qt::UTC}) {
        // The last millisecond of a year shows up a slip at once: any carry or zone conversion
        // could move the date into the next year.
        const QDateTime late(QDate(2026, 12, 31), QTime(23, 59, 59, 999), kind);
        const QDateTime noon = UtilitiesController::ChangeTime(late, 12, 0, 0, 0);
        EXPECT_EQ(noon.date(), QDate(2026, 12, 31));
        EXPECT_EQ(noon.time(), QTime(12, 0));
        EXPECT_EQ(noon.timeSpec(), kind);
    }
    // QTime accepts hours 0 to 23, so 24 gives an invalid result instead of rolling over to the
    // next day.
    EXPECT_FALSE(UtilitiesController::ChangeTime(QDateTime::currentDateTime(), 24, 0, 0, 0).isValid());
}

TEST(UtilitiesSprite, CoversTheTextureWithItsPivotBottomLeft)
{
    // Width and height differ so that swapped sides would be noticed.
    const orb::Sprite s = UtilitiesController::Texture2dTOSprite(QImage(30, 20, QImage::Format_RGB32));
    EXPECT_EQ(s.rect, QRectF(0, 0, 30, 20));
    EXPECT_EQ(s.pivot, QPointF(0, 0));
}

// --- Image download against a loopback server ------------------------------------------------------------

class UtilitiesDownloadTest : public CoreTest {
protected:
    // The picture is encoded and the route registered before the server thread starts, because the
    // handler reads `png` on that thread and nothing locks it.
    void SetUp() override
    {
        CoreTest::SetUp();
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        server.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png.toStdString(), "image/png");
        });
        // One request per connection, so stopping the server does not wait out an idle keep-alive.
        server.set_keep_alive_max_count(1);
        // Binding comes before the thread starts, so the port chosen by the system is known to the
        // test by the time the server listens.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind blocks until the server is stopped, hence the thread of its own.
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        // Stopping makes the listening call return, which lets join finish. Joining must come
        // before the fixture goes: destroying a joinable std::thread ends the process.
        server.stop();
        thread.join();
        CoreTest::TearDown();
    }
    // The path needs its leading slash, as it is put directly after the port.
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Runs the download to its end and a little beyond; returns every image the callback got.
    QList<QImage> download(const QString& address)
    {
        // The list is shared with the callback, so it stays alive as long as the callback does,
        // even if the wait below gives up first.
        auto got = std::make_shared<QList<QImage>>();
        host.start(UtilitiesController::GetTexture2DFromURL(address, [got](const QImage& img) { got->append(img); }));
        EXPECT_TRUE(stepUntil([&] { return host.runningCount() == 0; }));
        // The extra frames give a second, unwanted callback the chance to show up in the list.
        orb::GameLoop::instance().step(5);
        return *got;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    QByteArray png;
    orb::RoutineHost host;
};

TEST_F(UtilitiesDownloadTest, APictureArrivesOnceDecoded)
{
    const QList<QImage> got = download(url("/pic.png"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].size(), QSize(40, 30));
}

// An answer from the server without a picture yields a null image, unlike a failed connection,
// which yields the placeholder.
TEST_F(UtilitiesDownloadTest, NotFoundCallsBackOnceWithNothing)
{
    const QList<QImage> got = download(url("/missing.png"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].isNull());
}

TEST_F(UtilitiesDownloadTest, AnUnreachableHostGivesThePlaceholderOnceAndAWarning)
{
    // Listening on port 0 takes a free port, and closing it again leaves an address that refuses
    // connections. The port has to be read before close, which resets it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("http://127.0.0.1:%1/pic.png").arg(closed.serverPort());
    closed.close();
    orb::log::Capture log;
    const QList<QImage> got = download(address);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], UtilitiesController::PlaceholderProfilePicture());
    EXPECT_FALSE(got[0].isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading image: [%1] with error [").arg(address)));
}

TEST_F(UtilitiesDownloadTest, AnAddressThatIsNotWebIsNeverRequested)
{
    orb::log::Capture log;
    // A file address ends like a failed connection: one callback with the placeholder, and the
    // address in the log.
    const QList<QImage> got = download(QStringLiteral("file:///etc/passwd"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], UtilitiesController::PlaceholderProfilePicture());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading image: [file:///etc/passwd]")));
}

TEST_F(UtilitiesDownloadTest, StoppingTheCallerDropsTheCallback)
{
    bool called = false;
    const auto id = host.start(UtilitiesController::GetTexture2DFromURL(url("/pic.png"), [&](const QImage&) { called = true; }));
    host.stop(id);
    // The condition is never met, so this steps all 300 frames and gives a late reply time to
    // arrive. The result is ignored for that reason.
    stepUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}

// --- Layout rectangles ----------------------------------------------------------------------------------

struct AnchorRow {
    // Vertical anchors as fractions of the parent's height, 0 at the bottom and 1 at the top. The
    // horizontal ones stay at 0.5.
    double aMin, aMax;
};
void PrintTo(const AnchorRow& r, std::ostream* os) { *os << "anchors " << r.aMin << ".." << r.aMax; }

class RectTransformMoveTest : public ::testing::TestWithParam<AnchorRow> {
protected:
    RectTransform parent;
    // The parent owns the rectangle in the Qt way, so it is not deleted here.
    RectTransform* rect = new RectTransform(&parent);
    void SetUp() override
    {
        parent.setWidth(1080);
        parent.setHeight(1920);
        rect->setWidth(800);
        rect->setHeight(400);
        // An x other than zero lets the tests notice a vertical move that also resets the
        // horizontal position.
        rect->setX(35);
        rect->setAnchorMin({0.5, GetParam().aMin});
        rect->setAnchorMax({0.5, GetParam().aMax});
    }
};

// y is relative to the anchors, so it differs by row while the place in the parent does not. With
// both anchors at 0.5, y is 960 - 150 = 810. With both at 1 it is -150, and with both at 0 it is
// 1770. The local position is 810 each time.
TEST_P(RectTransformMoveTest, MoveTopPlacesThePivotBelowTheParentsTopEdge)
{
    orb::RectTransformExtension::MoveTop(rect, 150);
    const double yMax = 960, aMin = GetParam().aMin, aMax = GetParam().aMax;
    EXPECT_DOUBLE_EQ(rect->y(), yMax * (aMax - aMin) + yMax - yMax * (2 * aMax - 1) - 150);
    EXPECT_DOUBLE_EQ(rect->localPosition().y(), parent.yMax() - 150);
    EXPECT_DOUBLE_EQ(rect->x(), 35);
}

TEST_P(RectTransformMoveTest, MoveBottomPlacesThePivotAboveTheParentsBottomEdge)
{
    orb::RectTransformExtension::MoveBottom(rect, 220);
    // The parent's bottom edge is at -960, so the pivot lands at -740 for each pair of anchors.
    EXPECT_DOUBLE_EQ(rect->localPosition().y(), parent.yMin() + 220);
    EXPECT_DOUBLE_EQ(rect->x(), 35);
}

// Three rows pin both anchors to one height and two stretch between different heights, which
// brings in the aMax - aMin term.
INSTANTIATE_TEST_SUITE_P(RectTransform, RectTransformMoveTest,
                         ::testing::Values(AnchorRow{0.5, 0.5}, AnchorRow{1, 1}, AnchorRow{0, 0}, AnchorRow{0, 1},
                                           AnchorRow{0.25, 0.75}));

TEST(RectTransform, WithBothAnchorsCentredMoveTopIsTheTopEdgeMinusTop)
{
    RectTransform parent;
    parent.setHeight(1000);
    auto* rect = new RectTransform(&parent);
    orb::RectTransformExtension::MoveTop(rect, 100);
    // Half the parent's height is 500, so the results are 500 - 100 and -500 + 100.
    EXPECT_DOUBLE_EQ(rect->y(), 400);
    orb::RectTransformExtension::MoveBottom(rect, 100);
    EXPECT_DOUBLE_EQ(rect->y(), -400);
}

TEST(RectTransform, AParentThatIsNoRectangleIsNoParent)
{
    // A QObject that is not a rectangle has no edges to measure from: GetParent gives null and
    // MoveTop leaves y at 12. After the reparenting below, the parent is found.
    QObject plain;
    auto* rect = new RectTransform(&plain);
    rect->setY(12);
    EXPECT_EQ(orb::RectTransformExtension::GetParent(rect), nullptr);
    orb::RectTransformExtension::MoveTop(rect, 100);
    EXPECT_EQ(rect->y(), 12);
    RectTransform parent;
    rect->setParent(&parent);
    EXPECT_EQ(orb::RectTransformExtension::GetParent(rect), &parent);
}

TEST(RectTransform, WorldPositionsAddUpThroughTheParents)
{
    RectTransform root;
    root.setWidth(200);
    root.setHeight(100);
    root.setAnchoredPosition({1000, 500});
    auto* child = new RectTransform(&root);
    // The root's top-left corner is (-100, 50) from its centre. Adding (10, -20) gives the local
    // position (-90, 30), and adding the root's (1000, 500) gives (910, 530). The leaf adds (1, 2)
    // to that, and toLocal subtracts the sum again.
    child->setAnchorMin({0, 1});
    child->setAnchorMax({0, 1});  // the parent's top-left corner
    child->setAnchoredPosition({10, -20});
    auto* leaf = new RectTransform(child);
    leaf->setAnchoredPosition({1, 2});
    EXPECT_EQ(child->localPosition(), QPointF(-90, 30));
    EXPECT_EQ(child->worldPosition(), QPointF(910, 530));
    EXPECT_EQ(leaf->worldPosition(), QPointF(911, 532));
    EXPECT_EQ(leaf->toLocal(QPointF(920, 540)), QPointF(9, 8));
}

// --- Snapping lists -------------------------------------------------------------------------------------

class UtilitiesSnapTest : public CoreTest {
protected:
    // The content is 1000 wide in a view of 400, so its centre can travel 300 to either side
    // before an edge of the content comes inside the view.
    void SetUp() override
    {
        CoreTest::SetUp();
        view.setWidth(400);
        view.setHeight(300);
        content->setWidth(1000);
        content->setHeight(300);
        view.setContent(content);
    }
    // The edges are measured in the view's coordinates: the content's position plus its own
    // extent, which is -500 on the left when centred.
    double contentLeft() const { return content->localPosition().x() + content->xMin(); }
    double contentRight() const { return content->localPosition().x() + content->xMax(); }

    ScrollView view;
    RectTransform* content = new RectTransform;
    orb::RoutineHost host;
};

TEST_F(UtilitiesSnapTest, NormalisedPositionZeroAndOneReachTheEndsAtTheEndOfTheFrame)
{
    // At 1 the right edges meet at 200, which puts the content's centre at -300. At 0 the left
    // edges meet at -200, with the centre at 300. Halfway is therefore 0.
    host.start(UtilitiesController::SnapTo(&view, 1.0));
    EXPECT_DOUBLE_EQ(contentLeft(), -500) << "nothing moves before the end of the frame";
    orb::GameLoop::instance().step();
    EXPECT_DOUBLE_EQ(contentRight(), view.xMax());
    EXPECT_DOUBLE_EQ(view.horizontalNormalizedPosition(), 1.0);

    host.start(UtilitiesController::SnapTo(&view, 0.0));
    orb::GameLoop::instance().step();
    EXPECT_DOUBLE_EQ(contentLeft(), view.xMin());
    EXPECT_DOUBLE_EQ(view.horizontalNormalizedPosition(), 0.0);

    view.setHorizontalNormalizedPosition(0.5);
    EXPECT_DOUBLE_EQ(view.contentX(), 0.0);
}

TEST_F(UtilitiesSnapTest, SnapToATargetAnimatesTheContentOverOneSecond)
{
    // A height of 2000 leaves 850 of travel each way in a view of 300, so the goal of 700 lies
    // within the scroll range.
    content->setHeight(2000);
    auto* row = new RectTransform(content);
    row->setHeight(100);
    row->setAnchoredPosition({0, -700});
    // Worked out before the start, since both world positions change once the content moves.
    const QPointF goal = content->worldPosition() - row->worldPosition();  // (0, 700)
    host.start(UtilitiesController::SnapTo(row, &view, content));
    auto& loop = orb::GameLoop::instance();
    // In-sine at half time has covered 1 - cos(45°), about 0.29 of the way, or roughly 205 of 700.
    // Linear motion would be at 350. The second advance goes past the full second.
    loop.advance(0.5);
    EXPECT_GT(content->y(), 0.0);
    EXPECT_LT(content->y(), 350.0) << "in-sine starts slowly";
    loop.advance(0.6);
    EXPECT_NEAR(content->y(), goal.y(), 1e-6);
    EXPECT_NEAR(row->worldPosition().y(), view.worldPosition().y(), 1e-6) << "the row is now at the view's centre";
}

TEST_F(UtilitiesSnapTest, TheAnimationStopsWhenTheContentIsSwitchedOff)
{
    auto* row = new RectTransform(content);
    row->setAnchoredPosition({0, -500});
    host.start(UtilitiesController::SnapTo(row, &view, content));
    auto& loop = orb::GameLoop::instance();
    loop.advance(0.3);
    content->setActive(false);
    // Read after the switch-off. The following second would be enough to finish the animation, so
    // an equal y means that it has stopped for good.
    const double y = content->y();
    loop.advance(1.0);
    EXPECT_EQ(content->y(), y);
}

TEST_F(UtilitiesSnapTest, SnapToHorizontalMovesTheStripAtOnce)
{
    auto* tab = new RectTransform(content);
    tab->setWidth(120);
    tab->setAnchoredPosition({300, 0});
    // Both values are taken before the call, which moves the content. The first is 0 and the
    // second is 300 - 120 = 180, so the content goes to -180. No frame is stepped, because this
    // variant is a plain call and not a routine.
    const double first = view.toLocal(content->worldPosition()).x();
    const double second = view.toLocal(tab->worldPosition()).x() - 120;
    UtilitiesController::SnapToHorizontal(tab, &view, content);
    EXPECT_DOUBLE_EQ(content->x(), first - second);
    EXPECT_DOUBLE_EQ(content->x(), -180);
}

} // namespace
