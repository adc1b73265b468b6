// The demo catalogue and the media answers for local play: streams with byte ranges, the watch
// page, thumbnails, stream addresses and the country lookup.
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// With exceptions off, a missing or malformed file gives a discarded value here rather than a
// parse error.
json demoBank() {
    std::ifstream in(fs::path(ORBITUNE_DEMOCLIPS_DIR) / "demo-bank.json");
    return json::parse(in, nullptr, false);
}

// Binary mode and the stream buffer iterator keep every byte, whitespace included. A file that
// cannot be opened gives an empty string, which then fails the comparisons that use it.
std::string fileBytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One server is started for the whole suite, not for each test, so the tests share it and must
// leave it unchanged. A test that needs other settings starts its own BankServer.
class ServerMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once per suite. ServerByteRanges inherits it and is a suite of its own, so it gets
        // its own server and fills clip and quoted again.
        demo = new BankServer(BankServer::Content::DemoCatalogue);
        const json bank = demoBank();
        for (const json &c : bank["clips"]) {
            // This title contains an apostrophe, which the watch page test needs to see HTML
            // escaping at work.
            if (c["title"] == "Sur le pont d'Avignon") quoted = c["youtube_id"];
        }
        clip = bank["clips"][0]["youtube_id"];
    }
    static void TearDownTestSuite() {
        delete demo;
        // Cleared because another suite that inherits this fixture may set the pointer anew.
        demo = nullptr;
    }
    // Relies on media files being named after the clip id, and on demo being set, so it can be
    // used only while the suite is running.
    static fs::path video(const std::string &id) { return demo->data / "media" / (id + ".mp4"); }

    static BankServer *demo;
    static std::string clip, quoted;
};
BankServer *ServerMedia::demo = nullptr;
std::string ServerMedia::clip, ServerMedia::quoted;

TEST_F(ServerMedia, DemoCatalogueCoversEveryGenreAndArtistLevel) {
    StoreStats stats = demo->stats();
    EXPECT_GE(stats.clips, 135);
    // A survival round asks for 13 questions; each reply holds one question per clip at most.
    auto distinctClips = [](const std::string &path) {
        // Repeated ids collapse in the set, so the result counts different clips and not
        // questions.
        std::set<std::string> ids;
        for (const json &q : parsed(demo->server->get(path))) ids.insert(q["YouTubeVideoID"].get<std::string>());
        return ids.size();
    };
    for (const char *genre : {"rock", "pop", "electronic", "hip-hop", "dance", "rap", "country", "french", "latin"}) {
        EXPECT_GT(stats.questionsPerGenre[genre], 0) << genre;
        for (const char *difficulty : {"beginner", "normal", "master"}) {
            const std::string question = "/api/question/genre/13/" + std::string(genre) + "/";
            const std::string full = question + "1960/2026/" + difficulty;
            // Thirteen are asked for and all thirteen must differ, so a reply that repeats a clip
            // fails even if it is long enough.
            EXPECT_EQ(distinctClips(full), 13u) << full;
            // The game's narrowest choices, from one stop of the year slider to the next.
            for (const auto &[first, last] : std::vector<std::pair<int, int>>{
                     {1960, 1990}, {1990, 2000}, {2000, 2010}, {2010, 2015}, {2015, 2026}}) {
                const std::string path = question + std::to_string(first) + "/" + std::to_string(last) + "/" + difficulty;
                // The request still asks for thirteen, but within such a short span of years five
                // different clips are enough.
                EXPECT_GE(distinctClips(path), 5u) << path;
            }
        }
    }
    const json artists = parsed(demo->server->get("/api/challenge/GetTopArtistsByTags?amount=100"));
    ASSERT_GE(artists.size(), 3u);
    for (const json &a : artists)
        for (int level = 1; level <= 5; ++level) {
            const json reply = parsed(demo->server->get("/api/question/artist/10/" + a["mbid"].get<std::string>() +
                                                        "/1960/2026/oneartist_level" + std::to_string(level)));
            ASSERT_FALSE(reply.empty()) << a["name"];
            // Every artist must have questions at each of the five levels, and the numeric
            // Difficulty in the reply has to match the level named in the path.
            EXPECT_EQ(reply[0]["Difficulty"], level) << a["name"];
        }
}

TEST_F(ServerMedia, DemoClipsAreShortH264AacMp4sWithThumbnails) {
    // One ffmpeg run describes every clip (a probe per clip would take far longer).
    const json bank = demoBank();
    std::vector<std::string> ids;
    std::string command = "ffmpeg -hide_banner -nostdin";
    for (const json &c : bank["clips"]) {
        // ids grows in the same order as the -i options. ffmpeg numbers its inputs in that order,
        // so "Input #3" describes ids[3].
        ids.push_back(c["youtube_id"]);
        // The quotes keep the shell from splitting a path that contains spaces.
        command += " -i '" + video(ids.back()).string() + "'";
    }
    ASSERT_FALSE(ids.empty());
    // ffmpeg prints its descriptions to the error stream, while popen() reads only standard
    // output.
    command += " 2>&1";
    std::string described;
    // If the command cannot be started, described stays empty and the first search below fails the
    // test. The exit status is not checked, because ffmpeg reports an error anyway when it is
    // given no output file.
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) described.append(buf, n);
        pclose(p);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string &id = ids[i];
        // The comma keeps the numbers apart: without it, a search for "Input #1" would also match
        // "Input #10".
        const size_t from = described.find("Input #" + std::to_string(i) + ",");
        ASSERT_NE(from, std::string::npos) << id << described.substr(0, 2000);
        // Cuts out this clip's part, up to the next input. For the last clip find() returns npos,
        // and the resulting huge length makes substr() run to the end of the text.
        const std::string probe = described.substr(from, described.find("Input #", from + 1) - from);
        EXPECT_NE(probe.find("Video: h264"), std::string::npos) << id << probe;
        EXPECT_NE(probe.find("Audio: aac"), std::string::npos) << id << probe;
        EXPECT_NE(probe.find("mp4"), std::string::npos) << id << probe;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(probe, m, std::regex("Duration: ([0-9]+):([0-9]+):([0-9.]+)"))) << probe;
        // Hours, minutes and seconds are added up: "00:00:30.50" gives 30.5, which lies within the
        // limits of 20 and 40.
        const double seconds = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stod(m[3]);
        EXPECT_GE(seconds, 20.0) << id;
        EXPECT_LE(seconds, 40.0) << id;
        // A JPEG file starts with the bytes FF D8. A missing thumbnail reads as an empty string
        // and fails here too.
        EXPECT_EQ(fileBytes(demo->data / "media" / (id + ".jpg")).substr(0, 2), "\xff\xd8") << id;
    }
}

TEST_F(ServerMedia, StreamServesTheWholeClip) {
    const Reply r = demo->server->get("/api/stream/" + clip, false);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "video/mp4");
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole video into the test
    // log.
    EXPECT_TRUE(r.body == fileBytes(video(clip)));
}

struct RangeCase {
    const char *name;
    std::string range;
    // A negative first is an offset back from the end of the file, while a negative last stands
    // for the final byte.
    long first, last;  // -1: counted from the end
    // googletest calls this to print a parameter, so a failure shows the case's name and not its
    // raw bytes.
    friend void PrintTo(const RangeCase &c, std::ostream *os) { *os << c.name; }
};

class ServerByteRanges : public ServerMedia, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ServerByteRanges, AnswerWithPartialContent) {
    const std::string whole = fileBytes(video(clip));
    const long size = static_cast<long>(whole.size());
    const RangeCase &c = GetParam();
    // The expected positions depend on the real file size. For a clip of 300000 bytes, the Suffix
    // case turns -500 into 299500 and the last byte into 299999.
    const long first = c.first < 0 ? size + c.first : c.first;
    const long last = c.last < 0 ? size - 1 : c.last;
    const Reply r = demo->server->get("/api/stream/" + clip, false, {{"Range", c.range}});
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("Content-Type"), "video/mp4");
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(r.header("Content-Range"),
              "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    // Both ends of a byte range are included, hence the + 1: 0 to 99 is 100 bytes.
    EXPECT_TRUE(r.body == whole.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
}

// The fixed positions assume a clip larger than 200000 bytes; with a shorter first clip in the
// catalogue, the OpenEnded case would start beyond the end. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ranges, ServerByteRanges,
                         ::testing::Values(RangeCase{"Start", "bytes=0-99", 0, 99},
                                           RangeCase{"Middle", "bytes=100000-165535", 100000, 165535},
                                           RangeCase{"OpenEnded", "bytes=200000-", 200000, -1},
                                           RangeCase{"Suffix", "bytes=-500", -500, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerMedia, RangeBeyondTheEndIsNotSatisfiable) {
    const auto size = fs::file_size(video(clip));
    // Starts ten bytes past the end, so no byte of the file can be sent; the answer then gives
    // just the total size, with a star in place of the range.
    const Reply r = demo->server->get("/api/stream/" + clip, false,
                                      {{"Range", "bytes=" + std::to_string(size + 10) + "-" + std::to_string(size + 20)}});
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.header("Content-Range"), "bytes */" + std::to_string(size));
    // A range that runs over the end is cut at the end.
    const Reply over = demo->server->get("/api/stream/" + clip, false,
                                         {{"Range", "bytes=" + std::to_string(size - 10) + "-" + std::to_string(size + 99)}});
    EXPECT_EQ(over.status, 206);
    EXPECT_EQ(over.body.size(), 10u);
    EXPECT_EQ(over.header("Content-Range"),
              "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
}

TEST_F(ServerMedia, StreamAddressIsAJsonStringThatPlays) {
    const Reply r = demo->server->get("/api/question/getyoutubeurl/" + clip, false);
    ASSERT_EQ(r.status, 200);
    // The body is a quoted JSON string, not bare text, so it has to be parsed before it is
    // compared.
    const json address = parsed(r);
    ASSERT_TRUE(address.is_string());
    EXPECT_EQ(address, demo->server->baseUrl() + "/api/stream/" + clip);
    // Asking for a single byte is enough to show that the stream behind the address exists,
    // without fetching the whole clip.
    EXPECT_EQ(demo->server->get("/api/stream/" + clip, false, {{"Range", "bytes=0-0"}}).status, 206);
}

TEST_F(ServerMedia, WatchPageNamesTheClipAndItsStream) {
    const Reply r = demo->server->get("/watch?v=" + quoted, false);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(r.header("Content-Type").starts_with("text/html"));
    const std::string stream = demo->server->baseUrl() + "/api/stream/" + quoted;
    // The apostrophe must arrive as "&#39;" in the title, and likewise in the content attribute
    // below, where an unescaped quote could end the value early.
    EXPECT_NE(r.body.find("<title>Sur le pont d&#39;Avignon</title>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(R"(<meta property="og:title" content="Sur le pont d&#39;Avignon">)"), std::string::npos);
    EXPECT_NE(r.body.find(R"(<meta property="og:video" content=")" + stream + "\">"), std::string::npos);
    EXPECT_NE(r.body.find(R"(<source src=")" + stream + R"(" type="video/mp4">)"), std::string::npos);
    EXPECT_NE(r.body.find("<video"), std::string::npos);
}

TEST_F(ServerMedia, ThumbnailIsTheClipsJpeg) {
    const Reply r = demo->server->get("/vi/" + clip + "/mqdefault.jpg", false);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "image/jpeg");
    EXPECT_TRUE(r.body == fileBytes(demo->data / "media" / (clip + ".jpg")));
}

TEST_F(ServerMedia, OnlyClipsOfTheBankAreServed) {
    // These ids belong to no clip, so they get 404. The last path, once decoded, would lead to the
    // catalogue file beside the media; it gets the same answer as an unknown clip and not the
    // file.
    for (const std::string &path : {std::string("/api/stream/NoSuchClip1"), std::string("/watch?v=NoSuchClip1"),
                                    std::string("/vi/NoSuchClip1/mqdefault.jpg"),
                                    std::string("/api/question/getyoutubeurl/NoSuchClip1"),
                                    std::string("/api/stream/..%2Fdemo-bank.json")}) {
        const Reply r = demo->server->get(path, false);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(parsed(r)["error"].is_string()) << path;
    }
    // These are refused for their form before any question of existence: an id with a dot, a slash
    // or a space, or no id at all.
    for (const std::string &path : {std::string("/api/stream/bad.id"), std::string("/watch?v=../x"),
                                    std::string("/watch"), std::string("/vi/a%20b/mqdefault.jpg")}) {
        EXPECT_EQ(demo->server->get(path, false).status, 400) << path;
    }
}

TEST_F(ServerMedia, CountryLookupAnswersTheConfiguredCountry) {
    const Reply r = demo->server->get("/geo/json", false);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(parsed(r), json({{"country", "United States"}}));
    // A second server with another setting shows that the answer follows the option and is not a
    // fixed text.
    BankServer other(BankServer::Content::TestBank, {"--country", "Viet Nam"});
    EXPECT_EQ(parsed(other.server->get("/geo/json", false)), json({{"country", "Viet Nam"}}));
}

TEST(ServerMediaFiles, ClipWithoutMediaIsNotFound) {
    BankServer bank;  // the test bank names no media files
    // The clip id is one that the bank's questions use, so the 404 comes from the absent media
    // file and not from an unknown id.
    EXPECT_EQ(bank.server->get("/api/stream/rockA", false).status, 404);
    EXPECT_EQ(bank.server->get("/watch?v=rockA", false).status, 404);
}

}  // namespace
}  // namespace orbitune::web::testing
