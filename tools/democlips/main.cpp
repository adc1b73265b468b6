// orbitune-democlips: makes the demo catalogue (clips, thumbnails and a question bank) so that
// the game can be played with no internet. Usage: orbitune-democlips --out DIR [--jobs N] | --list
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "synth.h"
#include "tunes.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace orbitune::democlips;

namespace {

constexpr int kWidth = 320, kHeight = 180;  // the size of a medium thumbnail
constexpr const char *kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Read with at(), so a genre without an entry here throws and makes the run fail.
const std::map<std::string, const char *> kGenreColours{
    {"rock", "0x3a1414"},  {"pop", "0x3a1838"},    {"electronic", "0x10243f"},
    {"hip-hop", "0x2b2b12"}, {"dance", "0x123828"}, {"rap", "0x242424"},
    {"country", "0x3a2a12"}, {"french", "0x14203a"}, {"latin", "0x3a2010"}};

// 64-bit FNV-1a: XOR in a byte, then multiply, with unsigned overflow wrapping. Ids, clip lengths
// and question seeds all come from it, so changing it changes the whole catalogue. Passing an
// earlier hash as the seed chains a second, different one from the same text.
std::uint64_t fnv1a(const std::string &text, std::uint64_t seed = 0xcbf29ce484222325ULL) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// 11 characters of the URL-safe alphabet, like the ids the game is used to.
std::string clipId(const std::string &key) {
    // 64 characters, so six bits of a hash pick one.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::uint64_t a = fnv1a("orbitune-demo/" + key), b = fnv1a(key, a);
    std::string id;
    for (int i = 0; i < 11; ++i) {
        // Eight characters use up 48 bits of a and the last three take 18 from b. One 64-bit hash
        // would run short, as eleven characters need 66 bits.
        std::uint64_t &h = i < 8 ? a : b;
        id += kAlphabet[h & 63];
        h >>= 6;
    }
    return id;
}

// Lays out 128 hash bits in the 8-4-4-4-12 digit form of a UUID: x fills the first three groups,
// while the top 16 and low 48 bits of y fill the last two. The text is 36 characters, so it fits
// the buffer with its terminator.
std::string artistId(const Artist &a) {
    const std::uint64_t x = fnv1a(std::string("orbitune-artist/") + a.key), y = fnv1a(a.key, x);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", unsigned(x >> 32), unsigned((x >> 16) & 0xffff),
                  unsigned(x & 0xffff), unsigned(y >> 48), static_cast<unsigned long long>(y & 0xffffffffffffULL));
    return buf;
}

// Each limit belongs to the later era: 1750 is Classical, 1749 is Baroque.
std::string eraOf(int year) {
    if (year < 1600) return "Renaissance (1400–1600)";
    if (year < 1750) return "Baroque (1600–1750)";
    if (year < 1820) return "Classical (1750–1820)";
    if (year < 1900) return "Romantic (1820–1900)";
    return "Early 20th century";
}
// These must match the texts of eraOf letter for letter. makeQuestion takes the right answer out
// of the pool by comparing strings, so a difference in spelling would offer the same era twice.
const std::vector<std::string> kEras{"Renaissance (1400–1600)", "Baroque (1600–1750)", "Classical (1750–1820)",
                                     "Romantic (1820–1900)", "Early 20th century"};
// Wrong answers added to the origins of the traditional tunes; a country found in both is
// harmless, as makeQuestion drops duplicates.
const std::vector<std::string> kExtraCountries{"Germany", "Ireland", "Italy", "Spain", "Russia", "Brazil"};

// 21-26 s: long enough for a question, short enough to keep the catalogue quick to make.
double clipSeconds(const Rendition &r) { return 21 + static_cast<double>(fnv1a(r.key) % 6); }

struct Question {
    std::string title;
    std::vector<std::string> answers;
    // Counted from 1, not from 0.
    int correct;
    int difficulty;
};

// Mixes the right answer with up to three different wrong ones from the pool. A smaller pool gives
// fewer answers, and an empty one leaves just the right answer.
Question makeQuestion(std::string title, const std::string &right, std::vector<std::string> pool, int difficulty,
                      std::mt19937 &rng) {
    std::erase(pool, right);
    // Sorting brings duplicates together for unique, and also makes the shuffle depend only on
    // which answers there are and on the generator, not on the order they were collected in.
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    std::shuffle(pool.begin(), pool.end(), rng);
    pool.resize(std::min<size_t>(pool.size(), 3));
    // The range includes the end, so the right answer can also come last. With three wrong answers
    // the position is 0 to 3; position 2 puts it third, and correct becomes 3.
    const int position = std::uniform_int_distribution<int>(0, static_cast<int>(pool.size()))(rng);
    pool.insert(pool.begin() + position, right);
    return {std::move(title), std::move(pool), position + 1, std::clamp(difficulty, 1, 5)};
}

// Integer division drops the last digit: 1787 gives 178, then "1780s".
std::string decadeOf(int year) { return std::to_string(year / 10 * 10) + "s"; }

// Which tune, who or where from, which era, which decade: each a step harder than the last,
// starting at the rendition's base level (1 or 2) so that an artist's clips cover all five.
// The other titles offered are those of the same genre's clips.
std::vector<Question> questionsFor(const Rendition &r, const std::vector<Rendition> &all) {
    const Tune &t = *r.tune;
    // The four questions get base to base + 3: levels 1 to 4 from base 1, and 2 to 5 from base 2.
    const int base = r.difficulty;
    // Seeded from the clip's key, so a rebuild with the same data and standard library asks the
    // same questions. All four draw on this one generator in turn, so adding or moving a question
    // changes the answers of those after it.
    std::mt19937 rng(static_cast<std::uint32_t>(fnv1a(r.key)));
    std::vector<std::string> titles, composers, countries = kExtraCountries, decades;
    for (const Rendition &o : all)
        if (std::string(o.genre) == r.genre) titles.push_back(o.tune->title);
    // For a traditional tune the origin is a country, for the others a composer, so one pass fills
    // both pools.
    for (const Tune &o : tunes()) (o.traditional ? countries : composers).push_back(o.origin);
    // Six wrong decades, at least 20 years away from the right one. For 1787 they are the 1720s,
    // 1740s, 1760s, 1800s, 1820s and 1840s.
    for (int d = -60; d <= 60; d += 20)
        if (d) decades.push_back(decadeOf(t.firstYear + d));
    std::vector<Question> q;
    q.push_back(makeQuestion("Which tune is this?", t.title, titles, base, rng));
    if (t.traditional)
        q.push_back(makeQuestion("Where does this traditional tune come from?", t.origin, countries, base + 1, rng));
    else
        q.push_back(makeQuestion("Who composed this tune?", t.origin, composers, base + 1, rng));
    q.push_back(makeQuestion("From which era of music is this tune?", eraOf(t.firstYear), kEras, base + 2, rng));
    q.push_back(makeQuestion("In which decade was this tune first written down?", decadeOf(t.firstYear), decades,
                             base + 3, rng));
    return q;
}

// Runs a program without a shell, so arguments need no quoting, and blocks until it ends. Returns
// its exit code, or -1 if it could not be forked or waited for or was ended by a signal.
int runProcess(const std::vector<std::string> &args, const fs::path &cwd) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Done in the child because the working directory belongs to the whole process, and
        // several worker threads call this at once. The child leaves through _exit, so it does not
        // flush output buffers copied from the parent or run its exit handlers.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        // execvp finds the end of the arguments by this null.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which then has to be repeated, or the child would be left
    // unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A card with a waveform of the music, encoded for reliable seeking; plus its thumbnail. The card names the genre
// only: the tune, its composer and its era are what the questions ask.
// Ten frames a second is plenty for a waveform and keeps the whole catalogue quick to encode.
void makeClip(const Rendition &r, const std::string &id, const fs::path &work, const fs::path &media) {
    const double seconds = clipSeconds(r);
    writeWav(work / (id + ".wav"), renderTune(r, seconds));
    // The captions go into files, so their text needs no escaping inside the filter. Each stream
    // is a temporary that closes at the end of its statement, so the files are complete before
    // ffmpeg starts.
    std::ofstream(work / (id + ".title")) << "Name that tune";
    std::ofstream(work / (id + ".sub")) << r.genre;
    const int titleSize = 20;
    // Without this font file the option is left out and drawtext picks a font itself.
    const std::string font = fs::exists(kFont) ? std::string("fontfile=") + kFont + ":" : std::string();
    // The wave is 70 pixels high and placed at y=100, so it ends at 170 of 180. The colour source
    // has no end of its own; shortest=1 stops it with the wave. The finished picture is split in
    // two, and the thumbnail branch skips the first three seconds. File names are relative because
    // ffmpeg runs in the work directory.
    const std::string filter =
        "color=c=" + std::string(kGenreColours.at(r.genre)) + ":s=" + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + ":r=10[bg];[0:a]showwaves=s=" + std::to_string(kWidth) +
        "x70:mode=cline:rate=10:colors=0x8fd8ff[w];[bg][w]overlay=0:100:shortest=1,"
        "drawtext=" + font + "textfile=" + id + ".title:fontcolor=white:fontsize=" + std::to_string(titleSize) +
        ":x=(w-text_w)/2:y=24,drawtext=" + font + "textfile=" + id +
        ".sub:fontcolor=0xc8d4ff:fontsize=11:x=(w-text_w)/2:y=58,format=yuv420p,split[v][t];"
        "[t]select='gte(t\\,3)',scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + "[thumb]";
    // Options apply to the output file that follows them, so those for the video must come before
    // the .mp4 and those for the thumbnail before the .jpg. A key frame every 20 frames is one
    // every two seconds at this rate. Each ffmpeg encodes with one thread because the clips
    // themselves run in parallel.
    const std::vector<std::string> args{
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", id + ".wav", "-filter_complex",
        filter, "-map", "[v]", "-map", "0:a", "-c:v", "libx264", "-preset", "superfast", "-crf", "30", "-g", "20",
        "-c:a", "aac", "-aac_coder", "fast", "-b:a", "64k", "-movflags", "+faststart", "-threads", "1", "-shortest",
        (media / (id + ".mp4")).string(), "-map", "[thumb]", "-frames:v", "1", "-q:v", "4", "-update", "1",
        (media / (id + ".jpg")).string()};
    // On failure the three input files stay behind until main removes the whole work directory.
    if (runProcess(args, work) != 0) throw std::runtime_error("ffmpeg failed for " + r.key);
    for (const char *ext : {".wav", ".title", ".sub"}) fs::remove(work / (id + ext));
}

json bankJson(const std::vector<Rendition> &all) {
    // Filled before the clips are built, because they look up their artist's id here.
    std::map<std::string, std::string> artistIds;
    json artists = json::array();
    for (const Artist &a : orbitune::democlips::artists()) {
        artistIds[a.key] = artistId(a);
        // The JSON library turns a braced list into an object when every element is a pair
        // starting with a string, so a stray non-pair would make this an array.
        artists.push_back({{"mbid", artistId(a)}, {"name", a.name}, {"genre_tag_id", a.genreTagId},
                           {"artist_rank", a.artistRank}});
    }
    json clips = json::array();
    for (const Rendition &r : all) {
        const Tune &t = *r.tune;
        const std::string id = clipId(r.key);
        json questions = json::array();
        for (const Question &q : questionsFor(r, all))
            questions.push_back({{"title", q.title}, {"answers", q.answers}, {"correct_answer", q.correct},
                                 {"difficulty", q.difficulty}});
        // The media paths are relative to the directory that holds the bank, so the catalogue can
        // be moved as a whole.
        json clip{{"youtube_id", id},
                  {"title", t.title},
                  {"genre", r.genre},
                  {"year", r.year},
                  {"origin", t.origin},
                  {"media", "media/" + id + ".mp4"},
                  {"thumbnail", "media/" + id + ".jpg"},
                  {"questions", questions}};
        // The field is left out for a tune without an artist. A key missing from the artist list
        // makes at() throw, so no bank is written with a dangling reference.
        if (t.artist) clip["artist_mbid"] = artistIds.at(t.artist);
        clips.push_back(clip);
    }
    // A fixed list that does not depend on the renditions.
    json tournaments{
        {"trivia",
         json::array({{{"name", "Weekly Trivia Cup"}, {"genre_tag_id", 0}, {"rounds", 3}},
                      {{"name", "Rock Classics Night"}, {"genre_tag_id", 1}, {"rounds", 2}},
                      {{"name", "Fiesta Latina"}, {"genre_tag_id", 100}, {"rounds", 2}}})},
        {"artist",
         json::array({{{"name", "Composer Marathon"}, {"genre_tag_id", 0}, {"levels", 5}},
                      {{"name", "Chansons de France"}, {"genre_tag_id", 74}, {"levels", 5}}})}};
    return json{{"clips", clips}, {"artists", artists}, {"tournaments", tournaments}};
}

// The cores this process may run on (a container or taskset may allow fewer than the machine has).
unsigned usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the number is unknown, and there must be at least one
    // worker.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Prints a Markdown table to standard output. It makes no clips, so it needs neither an output
// directory nor ffmpeg.
void listClips(const std::vector<Rendition> &all) {
    std::cout << "| Tune | Composer or origin | Written | Genre | Year | Clip id |\n|---|---|---|---|---|---|\n";
    for (const Rendition &r : all)
        std::cout << "| " << r.tune->title << " | " << r.tune->origin << (r.tune->traditional ? " (traditional)" : "")
                  << " | " << r.tune->firstYear << " | " << r.genre << " | " << r.year << " | " << clipId(r.key)
                  << " |\n";
}

// Clip ids are short hashes: a clash would silently merge two clips in the bank.
void checkIdsDistinct(const std::vector<Rendition> &all) {
    std::set<std::string> ids;
    for (const Rendition &r : all)
        if (!ids.insert(clipId(r.key)).second) throw std::runtime_error("two clips share the id of " + r.key);
}

}  // namespace

int main(int argc, char **argv) {
    fs::path out;
    unsigned jobs = usableCores();
    const std::vector<Rendition> all = renditions();
    // An option given last without its value fails the i + 1 test and ends in the usage message. A
    // job count that is not a number reads as 0 and is raised to 1. --list acts as soon as it is
    // reached, ignoring what follows.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--jobs" && i + 1 < argc) jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--list") {
            listClips(all);
            return 0;
        } else {
            std::cerr << "usage: orbitune-democlips --out DIR [--jobs N] | --list\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "usage: orbitune-democlips --out DIR [--jobs N] | --list\n";
        return 2;
    }
    try {
        // Checked before any encoding, as the ids are also the file names: two workers would
        // otherwise write the same files.
        checkIdsDistinct(all);
        const auto started = std::chrono::steady_clock::now();
        const fs::path media = fs::absolute(out) / "media", work = fs::absolute(out) / ".democlips-work";
        fs::create_directories(media);
        fs::create_directories(work);
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> workers;
        // There is no use in more workers than clips: 16 jobs for 10 clips start 10 threads.
        for (unsigned w = 0; w < std::min<size_t>(jobs, all.size()); ++w)
            workers.emplace_back([&] {
                // The atomic increment hands each index to one worker only. The failure flag is
                // read before taking an index, so after an error no new clip is started while
                // those under way finish.
                for (size_t i; !failed && (i = next++) < all.size();) {
                    // An exception that left the thread function would end the whole program, so
                    // it is turned into the flag here.
                    try {
                        makeClip(all[i], clipId(all[i].key), work, media);
                    } catch (const std::exception &e) {
                        std::cerr << "orbitune-democlips: " << e.what() << std::endl;
                        failed = true;
                    }
                }
            });
        // Must come before the directory is removed, since ffmpeg runs in it, and before the
        // locals that the workers use by reference go away.
        for (std::thread &t : workers) t.join();
        fs::remove_all(work);
        if (failed) return 1;
        // Written last and renamed into place: its presence means the catalogue is complete.
        const fs::path bank = fs::absolute(out) / "demo-bank.json";
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the rename. Both names are in the same directory, which lets the rename replace
        // the file in one step.
        std::ofstream(fs::path(bank).concat(".tmp")) << bankJson(all).dump(1) << '\n';
        fs::rename(fs::path(bank).concat(".tmp"), bank);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Progress and errors go to standard error, which leaves standard output to --list.
        std::cerr << "orbitune-democlips: " << all.size() << " clips in " << took << " s with " << jobs
                  << " jobs" << std::endl;
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "orbitune-democlips: " << e.what() << std::endl;
        return 1;
    }
}
