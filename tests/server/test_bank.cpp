/*
 * Builds a fixed question bank as JSON and writes it to a file for the import sub-command. Small
 * helpers make the objects for a question, a clip and an artist, and writeTestBank puts them
 * together with the tournaments. Tests state its counts and ranks as plain numbers, so a change
 * here has to be carried over to them.
 */
#include "test_bank.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace orbitune::web::testing {

using nlohmann::json;

namespace {

// The right answer is counted from 1 and moves with n: question 0 has answer 1, question 3 has
// answer 4 and question 4 starts again at 1.
json question(const std::string &clip, int n, int difficulty) {
    return json{{"title", "Question " + std::to_string(n) + " about " + clip},
                {"answers", {"first " + clip, "second " + clip, "third " + clip, "fourth " + clip}},
                {"correct_answer", 1 + n % 4},
                {"difficulty", difficulty}};
}

json clip(const std::string &id, const std::string &genre, int year, std::vector<int> difficulties,
          const std::string &artist = {}) {
    json qs = json::array();
    for (size_t i = 0; i < difficulties.size(); ++i) qs.push_back(question(id, static_cast<int>(i), difficulties[i]));
    json c{{"youtube_id", id}, {"title", "Clip " + id}, {"genre", genre}, {"year", year}, {"questions", qs}};
    if (!artist.empty()) c["artist_mbid"] = artist;
    return c;
}

json artist(const std::string &mbid, const std::string &name, int tag, int rank) {
    return json{{"mbid", mbid}, {"name", name}, {"genre_tag_id", tag}, {"artist_rank", rank}};
}

}  // namespace

std::filesystem::path writeTestBank(const std::filesystem::path &dir) {
    // Rock has 3 + 1 + 1 + 1 + 1 + 1 = 8 questions, pop 1 + 2 + 1 = 4 and hip-hop 1, which makes
    // 13 in ten clips.
    json bank{
        {"clips",
         {clip("rockA", "rock", 1970, {3, 3, 3}), clip("rockB", "rock", 1995, {3}), clip("rockC", "rock", 2005, {2}),
          clip("rockD", "rock", 2015, {5}), clip("rockE", "rock", 2022, {1}), clip("rockF", "rock", 1985, {4}),
          clip("popA", "pop", 2000, {1}, kArtistOne), clip("popB", "pop", 2000, {2, 3}, kArtistOne),
          clip("popC", "pop", 2000, {5}, kArtistOne), clip("hiphopA", "hip-hop", 2010, {2})}},
        {"artists",
         {artist("aaaaaaaa-0000-0000-0000-000000000001", "Rock One", 1, 1), artist(kArtistOne, "Pop Three", 2, 3),
          artist(kArtistRank5, "Latin Five", 100, 5), artist("aaaaaaaa-0000-0000-0000-000000000008", "French Eight", 74, 8),
          artist("aaaaaaaa-0000-0000-0000-000000000012", "Country Twelve", 61, 12)}},
        {"tournaments",
         {{"trivia",
           {{{"name", "All genres"}}, {{"name", "Rock only"}, {"genre_tag_id", 1}}, {{"name", "Pop only"}, {"genre_tag_id", 2}}}},
          {"artist", {{{"name", "Artists weekly"}}}}}}};
    const auto file = dir / "test-bank.json";
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned. A second call for the same folder overwrites it.
    std::ofstream(file) << bank.dump(1);
    return file;
}

}  // namespace orbitune::web::testing
