/*
 * Reads a question bank from JSON, checks it and hands it to the store as one Bank. The parse
 * functions turn JSON objects into records and throw at the first problem, with a path such as
 * "clips[2].questions[0]" in the message. While clips are parsed, their media files are only noted
 * in a list of copies. The copying starts once the whole bank has passed, and the store is written
 * last, so a bad bank or a failed copy leaves the store untouched.
 */
#include "bank_import.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "media_paths.h"
#include "vocabulary.h"

namespace orbitune::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One copy still to be made: from lies in the bank's folder, to in the data folder. Collecting
// these keeps parsing free of file writes.
struct MediaCopy {
    fs::path from, to;
};

[[noreturn]] void fail(const std::string &where, const std::string &what) {
    throw std::runtime_error(where + ": " + what);
}

std::string requireString(const json &object, const char *key, const std::string &where, bool allowEmpty = false) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) fail(where, std::string("\"") + key + "\" must be a string");
    std::string value = it->get<std::string>();
    if (!allowEmpty && value.empty()) fail(where, std::string("\"") + key + "\" must not be empty");
    return value;
}

// The fallback covers a missing key only; a key that is present with null, a string or a fraction
// still fails. Without a fallback the key is required.
int requireInt(const json &object, const char *key, const std::string &where, long min, long max,
               std::optional<int> fallback = std::nullopt) {
    auto it = object.find(key);
    if (it == object.end() && fallback) return *fallback;
    if (it == object.end() || !it->is_number_integer())
        fail(where, std::string("\"") + key + "\" must be a whole number");
    // Read as long long and compared before narrowing, so a value too large for int is reported
    // and not cut off. The bounds passed in must themselves fit an int.
    const auto value = it->get<long long>();
    if (value < min || value > max)
        fail(where, std::string("\"") + key + "\" must lie in " + std::to_string(min) + ".." + std::to_string(max));
    return static_cast<int>(value);
}

QuestionRecord parseQuestion(const json &q, const std::string &where) {
    if (!q.is_object()) fail(where, "a question must be an object");
    QuestionRecord r;
    r.title = requireString(q, "title", where);
    auto answers = q.find("answers");
    if (answers == q.end() || !answers->is_array() || answers->size() < 2 || answers->size() > 4)
        fail(where, "\"answers\" must be an array of 2 to 4 strings");
    for (const json &a : *answers) {
        if (!a.is_string() || a.get<std::string>().empty()) fail(where, "every answer must be a non-empty string");
        const std::string text = a.get<std::string>();
        if (text.find('\x1f') != std::string::npos) fail(where, "answers must not hold control characters");
        r.answers.push_back(text);
    }
    // Counted from 1 and bounded by this question's own answers: with three answers, 1 to 3 is
    // accepted and 0 fails. The answers therefore have to be parsed first.
    r.correctAnswer = requireInt(q, "correct_answer", where, 1, static_cast<long>(r.answers.size()));
    r.difficulty = requireInt(q, "difficulty", where, 1, 5);
    return r;
}

// A media file named by the bank: relative to the bank file and inside its folder, also once
// links are followed, so that a bank cannot have any other file of the machine copied in.
fs::path mediaSource(const json &clip, const char *key, const fs::path &baseDir, const std::string &where) {
    auto it = clip.find(key);
    // The key is optional: an empty path tells parseClip that there is nothing to copy.
    if (it == clip.end()) return {};
    if (!it->is_string()) fail(where, std::string("\"") + key + "\" must be a file name");
    const std::string named = it->get<std::string>();
    // Normalising first brings any climb out of the folder to the front: "a/../b.mp4" becomes
    // "b.mp4" and passes, while "a/../../b.mp4" becomes "../b.mp4" and is refused by the check on
    // the first component.
    const fs::path relative = fs::path(named).lexically_normal();
    if (named.empty() || relative.has_root_path() || relative.empty() || *relative.begin() == "..")
        fail(where, std::string("\"") + key + "\" must name a file inside the bank file's folder");
    fs::path source = baseDir / relative;
    if (!fs::is_regular_file(source)) fail(where, "no such file: " + source.string());
    std::error_code ec, baseEc;
    // The check above sees only the text of the name. canonical follows links, so a link inside
    // the folder that points elsewhere shows its real place here.
    const fs::path real = fs::canonical(source, ec), realBase = fs::canonical(baseDir, baseEc);
    // Compares whole path components, not characters: for the base /srv/bank, the file
    // /srv/bank2/a.mp4 differs at the second name. The file lies inside only if every component of
    // the base was matched.
    const auto [baseEnd, _] = std::mismatch(realBase.begin(), realBase.end(), real.begin(), real.end());
    if (ec || baseEc || baseEnd != realBase.end())
        fail(where, std::string("\"") + key + "\" must name a file inside the bank file's folder");
    return source;
}

ClipRecord parseClip(const json &c, const std::string &where, const fs::path &baseDir, const fs::path &dataDir,
                     std::vector<MediaCopy> &copies) {
    if (!c.is_object()) fail(where, "a clip must be an object");
    ClipRecord r;
    r.youtubeId = requireString(c, "youtube_id", where);
    // Has to come before the copies are noted below, since the id becomes part of the target
    // paths.
    if (!isValidClipId(r.youtubeId)) fail(where, "\"youtube_id\" must be 1..64 of A-Z a-z 0-9 _ -");
    r.title = requireString(c, "title", where);
    r.genre = requireString(c, "genre", where);
    if (!genreByWord(r.genre)) fail(where, "unknown genre \"" + r.genre + "\"");
    r.year = requireInt(c, "year", where, 0, 9999);
    // Optional, but when present it must be a valid id. It is not compared with the bank's own
    // artists here.
    if (c.contains("artist_mbid")) {
        r.artistMbid = requireString(c, "artist_mbid", where);
        if (!isValidArtistId(r.artistMbid)) fail(where, "\"artist_mbid\" must be 1..64 of A-Z a-z 0-9 -");
    }
    r.licenseId = requireInt(c, "license_id", where, 0, 255, 0);
    r.ranked = requireInt(c, "ranked", where, -1000000, 1000000, 0);
    auto questions = c.find("questions");
    if (questions == c.end() || !questions->is_array() || questions->empty())
        fail(where, "\"questions\" must be a non-empty array");
    for (size_t i = 0; i < questions->size(); ++i)
        r.questions.push_back(parseQuestion((*questions)[i], where + ".questions[" + std::to_string(i) + "]"));
    if (fs::path video = mediaSource(c, "media", baseDir, where); !video.empty())
        copies.push_back({video, clipVideoPath(dataDir, r.youtubeId)});
    if (fs::path thumb = mediaSource(c, "thumbnail", baseDir, where); !thumb.empty())
        copies.push_back({thumb, clipThumbnailPath(dataDir, r.youtubeId)});
    return r;
}

ArtistRecord parseArtist(const json &a, const std::string &where) {
    if (!a.is_object()) fail(where, "an artist must be an object");
    ArtistRecord r;
    r.mbid = requireString(a, "mbid", where);
    if (!isValidArtistId(r.mbid)) fail(where, "\"mbid\" must be 1..64 of A-Z a-z 0-9 -");
    r.name = requireString(a, "name", where);
    r.genreTagId = requireInt(a, "genre_tag_id", where, 0, 1000);
    // Artists name their genre by tag number, clips by word; each is looked up in its own way, and
    // an unknown one stops the import.
    if (!genreByTag(r.genreTagId)) fail(where, "unknown \"genre_tag_id\" " + std::to_string(r.genreTagId));
    r.artistRank = requireInt(a, "artist_rank", where, 0, 1000000);
    return r;
}

}  // namespace

ImportSummary importBankFile(const fs::path &bankFile, const fs::path &dataDir, Store &store) {
    std::ifstream in(bankFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + bankFile.string());
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // reports together with the file name.
    json root = json::parse(in, nullptr, false);
    if (root.is_discarded()) throw std::runtime_error(bankFile.string() + ": not valid JSON");
    if (!root.is_object()) throw std::runtime_error(bankFile.string() + ": the bank must be a JSON object");

    // A bare file name such as "bank.json" has an empty parent path, which canonical could not
    // resolve in mediaSource; "." stands for the same folder.
    const fs::path baseDir = bankFile.parent_path().empty() ? fs::path(".") : bankFile.parent_path();
    Bank bank;
    std::vector<MediaCopy> copies;
    ImportSummary summary;
    // Each of the three sections may be absent and then counts as empty, but one that is present
    // must have the right type.
    if (auto clips = root.find("clips"); clips != root.end()) {
        if (!clips->is_array()) fail("clips", "must be an array");
        for (size_t i = 0; i < clips->size(); ++i) {
            bank.clips.push_back(parseClip((*clips)[i], "clips[" + std::to_string(i) + "]", baseDir, dataDir, copies));
            summary.questions += static_cast<int>(bank.clips.back().questions.size());
        }
    }
    if (auto artists = root.find("artists"); artists != root.end()) {
        if (!artists->is_array()) fail("artists", "must be an array");
        for (size_t i = 0; i < artists->size(); ++i)
            bank.artists.push_back(parseArtist((*artists)[i], "artists[" + std::to_string(i) + "]"));
    }
    if (auto tournaments = root.find("tournaments"); tournaments != root.end()) {
        if (!tournaments->is_object()) fail("tournaments", "must be an object of arrays by game type");
        for (const auto &[type, list] : tournaments->items()) {
            const std::string where = "tournaments." + type;
            if (!tournamentTypeByWord(type)) fail(where, "unknown tournament game type");
            if (!list.is_array()) fail(where, "must be an array");
            auto &records = bank.tournaments[type];
            for (const json &t : list) {
                if (!t.is_object()) fail(where, "a tournament must be an object");
                const int tag = requireInt(t, "genre_tag_id", where, 0, 1000, 0);
                // 0 is also the default for a missing tag, so it passes without a lookup; other
                // tags must be known.
                if (tag != 0 && !genreByTag(tag)) fail(where, "unknown \"genre_tag_id\" " + std::to_string(tag));
                // Only the tag is checked. The whole tournament object is kept as JSON text, so
                // its other fields travel along unexamined.
                records.push_back({type, tag, t.dump()});
            }
            summary.tournaments += static_cast<int>(records.size());
        }
    }
    summary.clips = static_cast<int>(bank.clips.size());
    summary.artists = static_cast<int>(bank.artists.size());

    if (!copies.empty()) fs::create_directories(dataDir / "media");
    for (const MediaCopy &copy : copies) {
        std::error_code ec;
        // When the bank already lies in the data folder, source and target can be the same file,
        // and copy_file would fail on that. If equivalent itself fails it returns false, and the
        // copy is tried.
        if (fs::exists(copy.to) && fs::equivalent(copy.from, copy.to, ec)) continue;
        fs::copy_file(copy.from, copy.to, fs::copy_options::overwrite_existing);
    }
    store.importBank(bank);
    return summary;
}

}  // namespace orbitune::web
