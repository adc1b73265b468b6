#include "artist_cards.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace cloud {

namespace {

// The canvas and the PNG header follow this value, but the positions and text scales in
// `artistCardPng` are fixed numbers laid out for 256.
constexpr int kSize = 256;

// A 5x7 font: seven rows of five bits per glyph, for the characters a card writes.
struct Glyph {
    char c;
    // Top row first, with bit 16 as the leftmost dot. 'L' is six rows of 16, a stem at the left
    // edge, and then 31, a full bottom row.
    std::array<uint8_t, 7> rows;
};
// Letters are stored in upper case only. The space is an entry without dots, so `wrap` keeps it as
// a word separator instead of turning it into '?'.
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},      {'&', {12, 18, 20, 8, 21, 18, 13}},
    {'\'', {4, 4, 8, 0, 0, 0, 0}},       {'?', {14, 17, 1, 2, 4, 0, 4}},      {'!', {4, 4, 4, 4, 4, 0, 4}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* glyph(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c)
            return &g;
    return nullptr;
}

// Loading and drawing share this test, so the map holds no name under an id that could not be
// drawn. The loop takes unsigned char because isalnum is undefined for negative values.
bool acceptableId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (unsigned char ch : id)
        if (!std::isalnum(ch) && ch != '-')
            return false;
    return true;
}

// 32-bit FNV-1a; the multiplication wraps on purpose. Another hash or other constants would
// recolour the cards.
uint32_t fnv1a(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char ch : text)
        h = (h ^ ch) * 16777619u;
    return h;
}

struct Rgb {
    uint8_t r, g, b;
};

// Expects h in [0, 360) and s and v in [0, 1]. For h 0, s 0.55, v 0.85: c is 0.4675, x is 0 and m
// is 0.3825, which gives (216, 97, 97), as the casts cut off the fraction.
Rgb fromHsv(double h, double s, double v)
{
    const double c = v * s, x = c * (1 - std::abs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x;
    else if (h < 120) r = x, g = c;
    else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c;
    else if (h < 300) r = x, b = c;
    else r = c, b = x;
    return {uint8_t((r + m) * 255), uint8_t((g + m) * 255), uint8_t((b + m) * 255)};
}

class Canvas {
public:
    Canvas() : pixels_(kSize * kSize) {}
    // x1 and y1 are exclusive. The loops are clipped to the canvas, so callers may pass
    // coordinates outside it without writing past the pixel vector.
    void fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = std::max(0, y0); y < std::min(kSize, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kSize, x1); ++x)
                pixels_[y * kSize + x] = c;
    }
    // Goes through `fill` pixel by pixel to get its clipping. The edge is inclusive: radius 1
    // paints five pixels.
    void disc(int cx, int cy, int radius, Rgb c)
    {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    fill(x, y, x + 1, y + 1, c);
    }
    // One line of text centred on cx, glyphs `scale` pixels per font dot.
    void text(const std::string& line, int cx, int y, int scale, Rgb c)
    {
        // Five dots and one blank column per character. The last blank column is left out of the
        // width: two characters at scale 8 take 2 * 48 - 8 = 88 pixels and, centred on 128, start
        // at 84.
        const int advance = 6 * scale;
        int x = cx - (static_cast<int>(line.size()) * advance - scale) / 2;
        for (char ch : line) {
            if (const Glyph* g = glyph(ch))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g->rows[row] & (16 >> col))
                            fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
            // Advances for a character without a glyph too, leaving a gap so that the centring
            // stays right.
            x += advance;
        }
    }
    const std::vector<Rgb>& pixels() const { return pixels_; }

private:
    // Row by row, so pixel (x, y) is at y * kSize + x; all black at first.
    std::vector<Rgb> pixels_;
};

// The words of a name as the font can write them (other characters become '?'), wrapped into lines.
std::vector<std::string> wrap(const std::string& name, size_t width, size_t maxLines)
{
    std::string plain;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        if (ch >= 0x80) { // one '?' per UTF-8 character
            // Continuation bytes have the form 10xxxxxx and add nothing. The two bytes C3 A9 thus
            // give one '?', from the first of them.
            if ((ch & 0xC0) != 0x80)
                plain += '?';
            continue;
        }
        // Tabs and line breaks have no glyph and become '?' as well, so only spaces separate words
        // below.
        plain += glyph(static_cast<char>(ch)) ? static_cast<char>(ch) : '?';
    }
    std::vector<std::string> lines;
    std::istringstream words(plain);
    std::string word, line;
    while (words >> word) {
        // Cutting an overlong word here keeps every line within `width`.
        if (word.size() > width)
            word = word.substr(0, width);
        // The 1 is the joining space. With width 13, "The Old Harbour Band" breaks after "The
        // Old", since 7 + 1 + 7 is 15, and "Harbour Band" fits with 12.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    // Surplus lines are dropped without a mark. A blank name gives no lines at all.
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    return lines;
}

// Takes the first letters of the first two words, across line breaks: "The Old" and "Harbour Band"
// give "TO". No lines give "?".
std::string initials(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string w;
        while (words >> w && out.size() < 2)
            out += w[0];
    }
    return out.empty() ? "?" : out;
}

// The CRC-32 that PNG uses, with a table built on the first call. Inverting at both ends lets
// calls be chained: passing the result for one part as `crc` for the next equals one call over
// both.
uint32_t crc32(const std::string& data, uint32_t crc = 0)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (unsigned char ch : data)
        crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Highest byte first, as PNG and the zlib checksum need it: 258 becomes 00 01 02 after a first 00.
void put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data. `type` must hold at
// least four characters, as exactly four are read.
void chunk(std::string& png, const char* type, const std::string& data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32(body));
}

// RGB rows as a zlib stream of stored (uncompressed) blocks: the cards are small and drawn on demand.
std::string zlibStored(const std::string& raw)
{
    // The zlib header: deflate, with the second byte chosen so that 0x7801 = 30721 is a multiple
    // of 31, which decoders check.
    std::string out("\x78\x01", 2);
    size_t pos = 0;
    // The body runs at least once, so even empty input gets the final block a deflate stream
    // needs.
    do {
        // A stored block has a 16-bit length. A card's 196864 bytes become three blocks of 65535
        // and one of 259.
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        // Length and its complement, low byte first, unlike the PNG fields: 259 is written as 03
        // 01 FC FE.
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes. Reducing at each step keeps both sums below 65521, so
    // each fits its 16-bit half.
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

std::string encodePng(const Canvas& canvas)
{
    std::string raw;
    // Each row is one filter byte and 768 colour bytes, 769 in all.
    raw.reserve(kSize * (kSize * 3 + 1));
    for (int y = 0; y < kSize; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < kSize; ++x) {
            const Rgb& p = canvas.pixels()[y * kSize + x];
            raw += static_cast<char>(p.r);
            raw += static_cast<char>(p.g);
            raw += static_cast<char>(p.b);
        }
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, kSize);
    put32(header, kSize);
    // The explicit length is needed because the literal contains zero bytes, which would otherwise
    // end the string early.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlibStored(raw));
    chunk(png, "IEND", "");
    return png;
}

} // namespace

ArtistNames loadArtistNames(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    // Broken JSON gives a discarded value here, neither object nor array, so it ends in the "no
    // list" error below.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* list = &doc;
    if (doc.is_object() && doc.contains("artists"))
        list = &doc["artists"];
    if (!list->is_array())
        throw std::runtime_error(file + " holds no list of artists");
    ArtistNames names;
    // Entries without a text mbid and name are skipped, not reported. When an id occurs twice, the
    // later name wins.
    for (const auto& a : *list)
        if (a.is_object() && a.value("mbid", nlohmann::json()).is_string() && a.value("name", nlohmann::json()).is_string())
            if (acceptableId(a["mbid"].get<std::string>()))
                names[a["mbid"].get<std::string>()] = a["name"].get<std::string>();
    return names;
}

std::optional<std::string> artistCardPng(const std::string& id, const std::string& name)
{
    if (!acceptableId(id))
        return std::nullopt;
    const uint32_t h = fnv1a(id);
    const double hue = h % 360;
    Canvas canvas;
    canvas.fill(0, 0, kSize, kSize, fromHsv(hue, 0.55, 0.85));
    canvas.disc(kSize / 2, 92, 70, fromHsv(hue, 0.35, 0.97));
    canvas.fill(0, 176, kSize, kSize, fromHsv(hue, 0.6, 0.4));
    // Thirteen characters at scale 3 take 13 * 18 - 3 = 231 pixels, which fits the card's width.
    const std::vector<std::string> lines = wrap(name, 13, 2);
    // Glyphs are 7 * 8 = 56 pixels high, so y runs from 64 to 120 and is centred on the disc's
    // middle at 92.
    canvas.text(initials(lines), kSize / 2, 64, 8, fromHsv(hue, 0.6, 0.35));
    const Rgb white{255, 255, 255};
    // Text is 21 pixels high. A single line at 205 sits mid-band, between 176 and 256; two lines
    // start at 186 and 218.
    const int top = lines.size() == 1 ? 205 : 186;
    for (size_t i = 0; i < lines.size(); ++i)
        canvas.text(lines[i], kSize / 2, top + static_cast<int>(i) * 32, 3, white);
    return encodePng(canvas);
}

} // namespace cloud
