// The file storage's generated artist pictures: a PNG card per acceptable artist id, with the names of a
// bank file; anything else refused before a picture is drawn.
#include <gtest/gtest.h>

#include <fstream>

#include "artist_cards.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

const std::string kPng("\x89PNG\r\n\x1a\n", 8);

// Width and height from the PNG header.
std::pair<int, int> pngSize(const std::string& png)
{
    auto be32 = [&](size_t at) {
        return int((unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
                   (unsigned char)png[at + 3]);
    };
    return png.size() > 24 ? std::pair{be32(16), be32(20)} : std::pair{0, 0};
}

TEST(CloudArtistCards, ServedForArtistIdsWithTheBanksNames)
{
    TempDir dir;
    const std::string bank = dir.path() + "/bank.json";
    std::ofstream(bank) << R"({"artists": [{"mbid": "ab-12", "name": "The Test Band"}, {"mbid": "../x", "name": "no"}]})";
    CloudProcess server(dir.path() + "/data", {"--artists", bank});
    CloudClient client(server.port());

    const Reply card = client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fab-12.png?alt=media", "");
    ASSERT_EQ(card.status, 200);
    EXPECT_EQ(card.raw.substr(0, 8), kPng);
    EXPECT_EQ(pngSize(card.raw), std::pair(256, 256));
    // The name is drawn: another name, another card. An artist the bank lacks has no picture (the game draws
    // its monogram), neither its bytes nor its metadata.
    for (const char* unknown : {"/v0/b/orbitune/o/artists_images%2fzz-99.png?alt=media", "/v0/b/orbitune/o/artists_images%2fzz-99.png"}) {
        const Reply r = client.raw("GET", unknown, "");
        EXPECT_EQ(r.status, 404) << unknown;
        EXPECT_NE(r.raw.substr(0, 8), kPng) << unknown;
    }
    EXPECT_EQ(card.raw, *cloud::artistCardPng("ab-12", "The Test Band"));
    EXPECT_NE(card.raw, *cloud::artistCardPng("ab-12", ""));

    for (const char* bad : {"/v0/b/orbitune/o/artists_images%2F..%2Fcloud.db.png", "/v0/b/orbitune/o/artists_images%2Fa%20b.png",
                            "/v0/b/orbitune/o/artists_images%2F%00.png"}) {
        const Reply r = client.raw("GET", bad, "");
        EXPECT_TRUE(r.status == 400 || r.status == 404) << bad << ": " << r.status;
        EXPECT_NE(r.raw.substr(0, 8), kPng) << bad;
    }
}

TEST(CloudArtistCards, OnlyAcceptableIdsAreDrawn)
{
    for (const char* id : {"", "a/b", "a.b", "a b", "ä"})
        EXPECT_FALSE(cloud::artistCardPng(id, "x")) << id;
    EXPECT_FALSE(cloud::artistCardPng(std::string(65, 'a'), "x"));
    // Names the font cannot write, and long ones, still give a card.
    EXPECT_TRUE(cloud::artistCardPng("a-1", "Sigur Rós & Co, a very long name that wraps onto lines"));
}

TEST(CloudArtistCards, BadBankFilesStopTheServerWithAReason)
{
    TempDir dir;
    EXPECT_THROW(cloud::loadArtistNames(dir.path() + "/missing.json"), std::runtime_error);
    std::ofstream(dir.path() + "/list.json") << R"({"clips": []})";
    EXPECT_THROW(cloud::loadArtistNames(dir.path() + "/list.json"), std::runtime_error);
}

} // namespace
} // namespace cloudtest
