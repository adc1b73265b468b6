#include "testing.h"

#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"

#include <gtest/gtest.h>

// ---- rich text -----------------------------------------------------------------------------------------

struct StyledCase {
    QString game;
    QString styled;
};

void PrintTo(const StyledCase& c, std::ostream* os) { *os << c.game.toStdString(); }

class RichTextConvert : public ::testing::TestWithParam<StyledCase> {};

TEST_P(RichTextConvert, ToStyledText) { EXPECT_EQ(orb::toStyledText(GetParam().game), GetParam().styled); }

INSTANTIATE_TEST_SUITE_P(RichText, RichTextConvert, ::testing::Values(
    StyledCase{"plain", "plain"},
    StyledCase{"<color=#000000>Failed sending message</color>\r\nerror 500",
               "<font color=\"#000000\">Failed sending message</font><br>error 500"},
    StyledCase{"Welcome <color=black>Ann!</color>\nLogin", "Welcome <font color=\"black\">Ann!</font><br>Login"},
    StyledCase{"<color=#6FD62B>+120</color>", "<font color=\"#6FD62B\">+120</font>"},
    StyledCase{"<color=#11223344>a</color>", "<font color=\"#44112233\">a</font>"},
    StyledCase{"<b>Q:</b> <i>Who?</i>", "<b>Q:</b> <i>Who?</i>"},
    StyledCase{"<B>x</B>", "<b>x</b>"},
    StyledCase{"<size=48>big</size><size=13>s</size>", "<font size=\"7\">big</font><font size=\"2\">s</font>"},
    StyledCase{"<b><i>both</i></b>", "<b><i>both</i></b>"},
    StyledCase{"<b>open", "&lt;b&gt;open"},
    StyledCase{"close</b>", "close&lt;/b&gt;"},
    StyledCase{"<b><i>crossed</b></i>", "&lt;b&gt;<i>crossed&lt;/b&gt;</i>"},   // still well nested
    StyledCase{"<color=notacolour>x</color>", "&lt;color=notacolour&gt;x&lt;/color&gt;"},
    StyledCase{"<color=red onclick=x>x</color>", "&lt;color=red onclick=x&gt;x&lt;/color&gt;"},
    StyledCase{"<size=big>x</size>", "&lt;size=big&gt;x&lt;/size&gt;"},
    StyledCase{"<u>under</u> <a href=\"x\">l</a>", "&lt;u&gt;under&lt;/u&gt; &lt;a href=&quot;x&quot;&gt;l&lt;/a&gt;"},
    StyledCase{"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
    StyledCase{"<b=1>x</b>", "&lt;b=1&gt;x&lt;/b&gt;"}));

TEST(RichText, EscapedOutsideTextStaysLiteralInsideMarkup)
{
    const QString name = QStringLiteral("<b>Eve</b> & \"co\"");
    EXPECT_EQ(orb::escapeText(name), QStringLiteral("&lt;b&gt;Eve&lt;/b&gt; &amp; &quot;co&quot;"));
    const QString styled = orb::toStyledText(QStringLiteral("Welcome <color=black>") + orb::escapeText(name)
                                             + QStringLiteral("!</color>"));
    // Escaped once by the caller, not again here: the name shows exactly as it came.
    EXPECT_EQ(styled, QStringLiteral("Welcome <font color=\"black\">&lt;b&gt;Eve&lt;/b&gt; &amp; &quot;co&quot;!</font>"));
    // A name that itself reads "&amp;" shows as that text.
    EXPECT_EQ(orb::toStyledText(orb::escapeText(QStringLiteral("R&amp;B"))), QStringLiteral("R&amp;amp;B"));
}

// ---- ids -----------------------------------------------------------------------------------------------

struct IdCase {
    orb::IdKind kind;
    QString id;
    bool accepted;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << int(c.kind) << " " << c.id.left(40).toStdString(); }

class IdsCheck : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdsCheck, AcceptsOnlyItsAlphabet)
{
    const IdCase& c = GetParam();
    orb::log::Capture log;
    const auto checked = orb::checkId(c.kind, c.id);
    EXPECT_EQ(checked.has_value(), c.accepted) << qPrintable(c.id);
    if (checked) {
        EXPECT_EQ(*checked, c.id);
    }
    EXPECT_EQ(log.entries().size(), c.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Ids, IdsCheck, ::testing::Values(
    IdCase{orb::IdKind::UserId, "Xy3_Fz-9kQ2", true},
    IdCase{orb::IdKind::UserId, QString(128, 'a'), true},
    IdCase{orb::IdKind::UserId, QString(129, 'a'), false},
    IdCase{orb::IdKind::UserId, "", false},
    IdCase{orb::IdKind::UserId, "a/b", false},
    IdCase{orb::IdKind::UserId, "../secret", false},
    IdCase{orb::IdKind::UserId, "a.b", false},
    IdCase{orb::IdKind::UserId, "a\nb", false},
    IdCase{orb::IdKind::UserId, "\u00e9t\u00e9", false},
    IdCase{orb::IdKind::ArtistId, "a74b1b7f-71a5-4011-9441-d0b5e4122711", true},
    IdCase{orb::IdKind::ArtistId, "a_b", false},
    IdCase{orb::IdKind::ArtistId, QString(65, '1'), false},
    IdCase{orb::IdKind::VideoId, "dQw4w9WgXcQ", true},
    IdCase{orb::IdKind::VideoId, "dQw4w9WgXcQ&list=x", false},
    IdCase{orb::IdKind::VideoId, QString(33, 'v'), false},
    IdCase{orb::IdKind::FileName, "shared trivia.png", true},
    IdCase{orb::IdKind::FileName, "fb_picture.png", true},
    IdCase{orb::IdKind::FileName, "..", false},
    IdCase{orb::IdKind::FileName, ".", false},
    IdCase{orb::IdKind::FileName, "a/b.png", false},
    IdCase{orb::IdKind::FileName, "a\\b.png", false},
    IdCase{orb::IdKind::FileName, QString::fromUtf16(u"a\0b", 3), false},
    IdCase{orb::IdKind::FileName, "", false}));

TEST(Ids, RefusalNamesTheKindButNotALongValue)
{
    orb::log::Capture log;
    const QString longValue = QStringLiteral("x/") + QString(200, 'y');
    EXPECT_FALSE(orb::checkId(orb::IdKind::UserId, longValue).has_value());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("user id")));
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("yyyy")));
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("202")));
}

TEST(Ids, PictureAddressesAreWebOnly)
{
    const auto ok = orb::checkPictureUrl(QStringLiteral("https://graph.facebook.com/123/picture?height=300&width=300"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->host(), QStringLiteral("graph.facebook.com"));
    EXPECT_TRUE(orb::checkPictureUrl(QStringLiteral("http://127.0.0.1:8090/p.png")).has_value());
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/p.png", "http://", "/local/p.png",
                            "", "data:image/png;base64,AAAA"})
        EXPECT_FALSE(orb::checkPictureUrl(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Ids, PathSegmentPercentEncodes)
{
    EXPECT_EQ(orb::pathSegment(QStringLiteral("abc-_9")), QStringLiteral("abc-_9"));
    EXPECT_EQ(orb::pathSegment(QStringLiteral("shared trivia.png")), QStringLiteral("shared%20trivia.png"));
    EXPECT_EQ(orb::pathSegment(QStringLiteral("a/b?c#d%")), QStringLiteral("a%2Fb%3Fc%23d%25"));
}
