// What the yt-dlp resolver makes of the program's output, and the arguments it runs it with.
#include <gtest/gtest.h>

#include "engine/media/internal/resolver_ytdlp.h"

using namespace orb;
using namespace orb::internal;

struct StderrCase {
    const char* stderrText;
    int exitCode;
    const char* message;
};

class VideoYtDlpError : public ::testing::TestWithParam<StderrCase> {};

TEST_P(VideoYtDlpError, BecomesTheFailureText)
{
    EXPECT_EQ(ytDlpErrorText(GetParam().stderrText, GetParam().exitCode), QString::fromUtf8(GetParam().message));
}

// Lines marked ERROR win: their prefix is removed, several are joined by a blank, and warnings are
// dropped. Without such a line the whole output is used, trimmed at the end, and empty output
// falls back to the exit code.
INSTANTIATE_TEST_SUITE_P(
    Outputs, VideoYtDlpError,
    ::testing::Values(
        StderrCase{"WARNING: slow\nERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found\n", 1,
                   "[generic] Unable to download webpage: HTTP Error 404: Not Found"},
        StderrCase{"ERROR: Video unavailable\nERROR: Private video\n", 1, "Video unavailable Private video"},
        StderrCase{"Traceback (most recent call last):\n  boom\n", 1, "Traceback (most recent call last):\n  boom"},
        StderrCase{"", 2, "yt-dlp failed with exit code 2"}));

// Failures of the network are the game's own and must not count against the clip.
struct FaultCase {
    const char* text;
    // True when the network is to blame, so that the clip is not held responsible.
    bool network;
};

class VideoYtDlpFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(VideoYtDlpFault, TellsTheNetworkFromTheClip)
{
    EXPECT_EQ(isNetworkFailure(QString::fromUtf8(GetParam().text)), GetParam().network) << GetParam().text;
}

// The phrase about the webpage download appears on both sides, so the cause behind it has to
// decide: a 404 is the clip's fault, a failed name resolution or a timed out read is the
// network's. Likewise 429 and 503 count as network failures although they are HTTP answers too.
INSTANTIATE_TEST_SUITE_P(
    Texts, VideoYtDlpFault,
    ::testing::Values(FaultCase{"[youtube] abc: Video unavailable", false}, FaultCase{"Private video", false},
                      FaultCase{"[generic] Unable to download webpage: HTTP Error 404: Not Found", false},
                      FaultCase{"Requested format is not available", false},
                      FaultCase{"[youtube] abc: Unable to download webpage: <urlopen error [Errno -3] Temporary "
                                "failure in name resolution>",
                                true},
                      FaultCase{"Unable to download webpage: The read operation timed out", true},
                      FaultCase{"[Errno 111] Connection refused", true}, FaultCase{"HTTP Error 503: Service Unavailable", true},
                      FaultCase{"HTTP Error 429: Too Many Requests", true}));

TEST(VideoYtDlpJson, ReadsNameResolutionFormatAndAddress)
{
    // Both title fields are present with different values, which shows that fulltitle is
    // preferred.
    const ResolvedVideo v = parseYtDlpJson(
        R"({"fulltitle": "In the Hall", "title": "x", "resolution": "320x180", "format_id": "18", "url": "http://h/s.mp4"})");
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(v.fullName, QStringLiteral("In the Hall"));
    EXPECT_EQ(v.resolution, QStringLiteral("320x180"));
    EXPECT_EQ(v.formatCode, QStringLiteral("18"));
    EXPECT_EQ(v.streamUrl, QStringLiteral("http://h/s.mp4"));
    // Valid JSON without a stream address is a failure as well, and text that is no JSON must lead
    // to the same result.
    EXPECT_FALSE(parseYtDlpJson(R"({"title": "no single stream"})").ok());
    EXPECT_FALSE(parseYtDlpJson("not json").ok());
}

TEST(VideoYtDlpArguments, EndWithTheAddressAfterTheEndOfOptions)
{
    // The id begins with a dash. The address is still passed whole and behind the double dash,
    // after which nothing is read as an option.
    for (const QString& address : {QStringLiteral("http://127.0.0.1:8080/watch?v=-ITo1ClX6oT"),
                                   QStringLiteral("https://www.youtube.com/watch?v=-ITo1ClX6oT")}) {
        const QStringList args = YtDlpResolver::arguments(address);
        // The size is asserted first because the check of the last but one argument would
        // otherwise index outside the list.
        ASSERT_GE(args.size(), 2);
        EXPECT_EQ(args.last(), address);
        EXPECT_EQ(args[args.size() - 2], QStringLiteral("--"));
        EXPECT_TRUE(args.contains(QStringLiteral("--no-cache-dir")));
        // The generic extractor is forced for the local address and left out for the YouTube one,
        // which needs its own extractor.
        EXPECT_EQ(args.contains(QStringLiteral("--force-generic-extractor")), !address.contains(QStringLiteral("youtu")));
    }
}
