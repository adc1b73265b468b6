/*
 * Holds the demo melodies as fixed tables and deals them out as clips: 45 tunes, five for each of
 * nine genres, become 180 renditions. renditions() first sorts pointers to the tunes into own and
 * borrowed lists per genre, then lays both out over 20 year slots and works out tempo, difficulty
 * and key. The result follows from the order of the tables alone, so moving a row can change which
 * genres borrow a tune and which year its clips get. Renditions point back into the tune table,
 * which lives as long as the program.
 */
#include "tunes.h"

#include <array>
#include <cmath>
#include <map>
#include <string_view>

namespace orbitune::democlips {
namespace {

// These names serve both as a tune's origin and as the artist's name, so the two spellings cannot
// drift apart.
constexpr const char *kBeethoven = "Ludwig van Beethoven";
constexpr const char *kMozart = "Wolfgang Amadeus Mozart";
constexpr const char *kGrieg = "Edvard Grieg";
constexpr const char *kFoster = "Stephen Foster";

// The order of the rows matters. Each genre needs exactly five consecutive rows, because
// renditions() takes a tune's place within its genre as its index modulo 5: Jingle Bells has index
// 7, and 7 % 5 = 2 makes it the third pop tune. Keys must differ from each other, since the
// rendition keys are built from them. In the notes, F#4 lasts one beat, B3/2 half a beat and A4*2
// two, so the first bar of the first tune adds up to 6 * 0.5 + 1 = 4 beats.
const std::array kTunes{
    // rock
    Tune{"mountain-king", "In the Hall of the Mountain King", "rock", kGrieg, false, 1876, "grieg", 140,
         "B3/2 C#4/2 D4/2 E4/2 F#4/2 D4/2 F#4 | F4/2 C#4/2 F4 E4/2 C4/2 E4 | B3/2 C#4/2 D4/2 E4/2 F#4/2 D4/2 "
         "F#4/2 B4/2 | A4/2 F#4/2 D4/2 F#4/2 A4*2"},
    Tune{"william-tell", "William Tell Overture (finale)", "rock", "Gioachino Rossini", false, 1829, nullptr, 150,
         "E4/4 E4/4 E4/2 E4/4 E4/4 E4/2 E4/4 E4/4 A4/2 B4/2 C#5/2 | E4/4 E4/4 E4/2 E4/4 E4/4 E4/2 E4/4 E4/4 A4/2 "
         "C#5/2 B4/2 G#4/2 | E4/4 E4/4 E4/2 E4/4 E4/4 E4/2 E4/4 E4/4 A4/2 B4/2 C#5/2 | A4/2 C#5/2 E5*1.5 D5/2 "
         "C#5/2 B4/2 A4*2"},
    Tune{"toccata", "Toccata and Fugue in D minor", "rock", "Johann Sebastian Bach", false, 1708, nullptr, 60,
         "A5/8 G5/8 A5*1.5 r/2 G5/8 F5/8 E5/8 D5/8 C#5 D5*2 r | A4/8 G4/8 A4*1.5 r/2 E4/2 F4/2 C#4/2 D4*2 r | "
         "A3/8 G3/8 A3*1.5 r/2 G3/8 F3/8 E3/8 D3/8 C#3 D3*2 r"},
    Tune{"fifth-symphony", "Symphony No. 5 (opening)", "rock", kBeethoven, false, 1808, "beethoven", 108,
         "r/2 G4/2 G4/2 G4/2 Eb4*2 | r/2 F4/2 F4/2 F4/2 D4*2 | r/2 G4/2 G4/2 G4/2 Eb4/2 Ab4/2 Ab4/2 Ab4/2 | "
         "G4/2 Eb5/2 Eb5/2 Eb5/2 C5*2 | r/2 G4/2 G4/2 G4/2 D4/2 Ab4/2 Ab4/2 Ab4/2 | G4/2 F5/2 F5/2 F5/2 D5*2"},
    Tune{"rondo-alla-turca", "Rondo alla Turca", "rock", kMozart, false, 1784, "mozart", 120,
         "B4/4 A4/4 G#4/4 A4/4 C5 D5/4 C5/4 B4/4 C5/4 E5 | F5/4 E5/4 D#5/4 E5/4 B5/4 A5/4 G#5/4 A5/4 B5/4 A5/4 "
         "G#5/4 A5/4 C6*2 | A5/2 C6/2 B5/2 A5/2 G5/2 A5/2 B5/2 A5/2 G5/2 A5/2 B5/2 A5/2 G5/2 F#5/2 E5*2"},
    // pop
    Tune{"ode-to-joy", "Ode to Joy", "pop", kBeethoven, false, 1824, "beethoven", 120,
         "E4 E4 F4 G4 | G4 F4 E4 D4 | C4 C4 D4 E4 | E4*1.5 D4/2 D4*2 | E4 E4 F4 G4 | G4 F4 E4 D4 | C4 C4 D4 E4 | "
         "D4*1.5 C4/2 C4*2 | D4 D4 E4 C4 | D4 E4/2 F4/2 E4 C4 | D4 E4/2 F4/2 E4 D4 | C4 D4 G3*2"},
    Tune{"fur-elise", "Für Elise", "pop", kBeethoven, false, 1810, "beethoven", 75,
         "E5/2 D#5/2 E5/2 D#5/2 E5/2 B4/2 D5/2 C5/2 A4 r/2 C4/2 E4/2 A4/2 B4 r/2 E4/2 G#4/2 B4/2 C5 r/2 E4/2 | "
         "E5/2 D#5/2 E5/2 D#5/2 E5/2 B4/2 D5/2 C5/2 A4 r/2 C4/2 E4/2 A4/2 B4 r/2 E4/2 C5/2 B4/2 A4*2"},
    Tune{"jingle-bells", "Jingle Bells", "pop", "James Lord Pierpont", false, 1857, nullptr, 140,
         "E4 E4 E4*2 | E4 E4 E4*2 | E4 G4 C4*1.5 D4/2 | E4*4 | F4 F4 F4*1.5 F4/2 | F4 E4 E4 E4/2 E4/2 | "
         "E4 D4 D4 E4 | D4*2 G4*2 | E4 E4 E4*2 | E4 E4 E4*2 | E4 G4 C4*1.5 D4/2 | E4*4 | F4 F4 F4*1.5 F4/2 | "
         "F4 E4 E4 E4/2 E4/2 | G4 G4 F4 D4 | C4*4"},
    Tune{"brahms-lullaby", "Lullaby (Wiegenlied)", "pop", "Johannes Brahms", false, 1868, nullptr, 100,
         "E4/2 E4/2 G4*2 E4/2 E4/2 G4*2 E4/2 G4/2 | C5 B4*1.5 A4/2 A4 G4 D4/2 E4/2 | F4 D4 D4/2 E4/2 F4*2 "
         "D4/2 F4/2 | B4/2 A4/2 G4 B4 C5*2 C4/2 C4/2 | C5*2 A4/2 F4/2 G4*2 E4/2 C4/2 | F4 G4 A4 G4*2"},
    Tune{"canon-in-d", "Canon in D", "pop", "Johann Pachelbel", false, 1694, nullptr, 70,
         "F#5*2 E5*2 | D5*2 C#5*2 | B4*2 A4*2 | B4*2 C#5*2 | D5/2 C#5/2 D5/2 D4/2 C#4/2 A4/2 E4/2 F#4/2 | "
         "D4/2 D5/2 C#5/2 B4/2 C#5/2 F#5/2 A5/2 B5/2 | G5/2 F#5/2 E5/2 G5/2 F#5/2 E5/2 D5/2 C#5/2 | "
         "B4/2 A4/2 G4/2 F#4/2 E4/2 G4/2 F#4/2 E4/2"},
    // electronic
    Tune{"korobeiniki", "Korobeiniki", "electronic", "Russia", true, 1861, nullptr, 150,
         "E5 B4/2 C5/2 D5 C5/2 B4/2 | A4 A4/2 C5/2 E5 D5/2 C5/2 | B4*1.5 C5/2 D5 E5 | C5 A4 A4*2 | "
         "r/2 D5 F5/2 A5 G5/2 F5/2 | E5*1.5 C5/2 E5 D5/2 C5/2 | B4 B4/2 C5/2 D5 E5 | C5 A4 A4*2"},
    Tune{"sakura", "Sakura Sakura", "electronic", "Japan", true, 1888, nullptr, 76,
         "A4 A4 B4*2 | A4 A4 B4*2 | A4 B4 C5 B4 | A4 B4/2 A4/2 F4*2 | E4 C4 E4 F4 | E4 E4/2 C4/2 B3*2 | "
         "A4 B4 C5 B4 | A4 B4/2 A4/2 F4*2 | E4 C4 E4 F4 | E4 E4/2 C4/2 B3*2 | A4 A4 B4*2 | A4 A4 B4*2 | "
         "E4 F4 B4/2 A4/2 F4 | E4*4"},
    Tune{"morning-mood", "Morning Mood", "electronic", kGrieg, false, 1876, "grieg", 90,
         "G4/2 E4/2 D4/2 C4/2 D4/2 E4/2 | G4/2 E4/2 D4/2 C4/2 D4/4 E4/4 D4/4 E4/4 | G4/2 E4/2 G4/2 A4/2 E4/2 "
         "A4/2 | G4/2 E4/2 D4/2 C4*1.5 | G4/2 E4/2 D4/2 C4/2 D4/2 E4/2 | G4/2 E4/2 D4/2 C4/2 D4/4 E4/4 D4/4 "
         "E4/4 | G4/2 E4/2 G4/2 A4/2 E4/2 A4/2 | B4/2 G#4/2 F#4/2 E4*1.5"},
    Tune{"vivaldi-spring", "Spring (The Four Seasons)", "electronic", "Antonio Vivaldi", false, 1725, nullptr, 100,
         "E4 | G#4 G#4 G#4 F#4/2 E4/2 | B4*2 r/2 B4/2 A4/2 | G#4 G#4 G#4 F#4/2 E4/2 | B4*2 r/2 B4/2 A4/2 | "
         "G#4 A4/2 B4/2 A4 G#4 | F#4*2 r"},
    Tune{"swan-lake", "Swan Lake (Scene)", "electronic", "Pyotr Ilyich Tchaikovsky", false, 1877, nullptr, 72,
         "F#4*3 B3/2 C#4/2 D4/2 E4/2 | F#4*1.5 D4/2 F#4*1.5 D4/2 F#4*1.5 B3/2 D4/2 B3/2 G3/2 D4/2 | B3*3 r | "
         "F#4*3 B3/2 C#4/2 D4/2 E4/2 | F#4*1.5 D4/2 F#4*1.5 D4/2 F#4*1.5 B3/2 D4/2 B3/2 G3/2 D4/2 | B3*3 r"},
    // hip-hop
    Tune{"entertainer", "The Entertainer", "hip-hop", "Scott Joplin", false, 1902, nullptr, 80,
         "D4/2 D#4/2 E4/2 C5 E4/2 C5 E4/2 C5*1.5 r/2 | C5/2 D5/2 D#5/2 E5/2 C5/2 D5/2 E5 B4/2 D5 C5*2 r | "
         "D4/2 D#4/2 E4/2 C5 E4/2 C5 E4/2 C5*1.5 r/2 | A4/2 G4/2 F#4/2 A4/2 C5/2 E5 D5/2 C5/2 A4/2 D5*2"},
    Tune{"funeral-march", "Funeral March (Piano Sonata No. 2)", "hip-hop", "Frédéric Chopin", false, 1840, nullptr, 56,
         "Bb3 Bb3*0.75 Bb3/4 Bb3*2 | Db4*0.75 C4/4 C4*0.75 Bb3/4 Bb3*0.75 A3/4 Bb3*2 | "
         "Bb3 Bb3*0.75 Bb3/4 Bb3*2 | Db4*0.75 C4/4 C4*0.75 Bb3/4 Bb3*0.75 A3/4 Bb3*2"},
    Tune{"new-world", "Largo (New World Symphony)", "hip-hop", "Antonín Dvořák", false, 1893, nullptr, 60,
         "E4*1.5 G4/2 G4*2 | E4*1.5 D4/2 C4*2 | D4 E4 G4 E4 | D4*4 | E4*1.5 G4/2 G4*2 | E4*1.5 D4/2 C4*2 | "
         "D4 E4 D4 C4 | C4*4"},
    Tune{"symphony-40", "Symphony No. 40 (first movement)", "hip-hop", kMozart, false, 1788, "mozart", 110,
         "Eb5/2 D5/2 D5 Eb5/2 D5/2 D5 Eb5/2 D5/2 D5 Bb5 r/2 | Bb5/2 A5/2 G5/2 G5 F5/2 Eb5/2 Eb5 D5/2 C5/2 C5 r | "
         "D5/2 C5/2 C5 D5/2 C5/2 C5 D5/2 C5/2 C5 A5 r/2 | A5/2 G5/2 F#5/2 F#5 Eb5/2 D5/2 D5 C5/2 Bb4/2 Bb4 r"},
    Tune{"moonlight", "Moonlight Sonata (Adagio)", "hip-hop", kBeethoven, false, 1802, "beethoven", 54,
         "G#3/3 C#4/3 E4/3 G#3/3 C#4/3 E4/3 G#3/3 C#4/3 E4/3 G#3/3 C#4/3 E4/3 | A3/3 C#4/3 E4/3 A3/3 C#4/3 "
         "E4/3 A3/3 D4/3 F#4/3 A3/3 D4/3 F#4/3 | G#3/3 C4/3 F#4/3 G#3/3 C#4/3 E4/3 G#3/3 C#4/3 D#4/3 F#3/3 C4/3 "
         "D#4/3 | E3/3 G#3/3 C#4/3 G#3/3 C#4/3 E4/3 G#3/3 C#4/3 E4/3 G#3/3 C#4/3 E4/3 | G#4*1.5 G#4/2 G#4*2"},
    // dance
    Tune{"blue-danube", "The Blue Danube", "dance", "Johann Strauss II", false, 1867, nullptr, 160,
         "D4 D4 F#4 | A4 A4*2 | A5/2 A5*1.5 F#5 | F#5*3 | D4 D4 F#4 | A4 A4*2 | A5/2 A5*1.5 G5 | G5*3 | "
         "C#4 C#4 E4 | B4 B4*2 | B5/2 B5*1.5 G5 | G5*3 | C#4 C#4 E4 | B4 B4*2 | B5/2 B5*1.5 F#5 | F#5*3"},
    Tune{"can-can", "Infernal Galop (Can-can)", "dance", "Jacques Offenbach", false, 1858, nullptr, 150,
         "C5*2 D5/2 F5/2 E5/2 D5/2 | G5 G5 G5/2 A5/2 E5/2 F5/2 | D5 D5 D5/2 F5/2 E5/2 D5/2 | C5/2 C6/2 B5/2 "
         "A5/2 G5/2 F5/2 E5/2 D5/2 | C5*2 D5/2 F5/2 E5/2 D5/2 | G5 G5 G5/2 A5/2 E5/2 F5/2 | D5 D5 D5/2 F5/2 "
         "E5/2 D5/2 | C5/2 G5/2 D5/2 E5/2 C5*2"},
    Tune{"eine-kleine", "Eine kleine Nachtmusik", "dance", kMozart, false, 1787, "mozart", 130,
         "G4 r/2 D4/2 G4 r/2 D4/2 | G4/2 D4/2 G4/2 B4/2 D5*2 | C5 r/2 A4/2 C5 r/2 A4/2 | C5/2 A4/2 F#4/2 A4/2 "
         "D4*2 | G4 G4*1.5 B4/2 A4/2 G4/2 | G4/2 F#4/2 F#4*1.5 A4/2 C5/2 F#4/2 | A4/2 G4/2 G4*1.5 B4/2 A4/2 "
         "G4/2 | G4/2 F#4/2 F#4*2"},
    Tune{"minuet-g", "Minuet in G", "dance", "Christian Petzold", false, 1725, nullptr, 120,
         "D5 G4/2 A4/2 B4/2 C5/2 | D5 G4 G4 | E5 C5/2 D5/2 E5/2 F#5/2 | G5 G4 G4 | C5 D5/2 C5/2 B4/2 A4/2 | "
         "B4 C5/2 B4/2 A4/2 G4/2 | F#4 G4/2 A4/2 B4/2 G4/2 | A4*3 | D5 G4/2 A4/2 B4/2 C5/2 | D5 G4 G4 | "
         "E5 C5/2 D5/2 E5/2 F#5/2 | G5 G4 G4 | C5 D5/2 C5/2 B4/2 A4/2 | B4 C5/2 B4/2 A4/2 G4/2 | "
         "A4 B4/2 A4/2 G4/2 F#4/2 | G4*3"},
    Tune{"kalinka", "Kalinka", "dance", "Ivan Larionov", false, 1860, nullptr, 130,
         "E5/2 D5/2 C5 B4/2 A4/2 | B4/2 C5/2 B4 A4 | G4/2 A4/2 B4 E4*2 | E5/2 D5/2 C5 B4/2 A4/2 | "
         "B4/2 C5/2 B4 A4 | G4/2 B4/2 A4*3"},
    // rap
    Tune{"yankee-doodle", "Yankee Doodle", "rap", "United States", true, 1775, nullptr, 120,
         "C4/2 C4/2 D4/2 E4/2 C4/2 E4/2 D4/2 G3/2 | C4/2 C4/2 D4/2 E4/2 C4 B3 | C4/2 C4/2 D4/2 E4/2 F4/2 E4/2 "
         "D4/2 C4/2 | B3/2 G3/2 A3/2 B3/2 C4 C4 | A3/2 B3/2 A3/2 G3/2 A3/2 B3/2 C4 | G3/2 A3/2 G3/2 F3/2 E3 G3 "
         "| A3/2 B3/2 A3/2 G3/2 A3/2 B3/2 C4/2 A3/2 | G3/2 C4/2 B3/2 D4/2 C4 C4"},
    Tune{"saints", "When the Saints Go Marching In", "rap", "United States", true, 1896, nullptr, 140,
         "C4 E4 F4 | G4*4 | C4 E4 F4 | G4*4 | C4 E4 F4 G4*2 E4*2 | C4*2 E4*2 | D4*4 | E4 E4 D4 | C4*3 C4 | "
         "E4*2 G4*2 | G4 F4*3 | E4 F4 G4*2 E4*2 | C4*2 D4*2 | C4*4"},
    Tune{"bridal-chorus", "Bridal Chorus", "rap", "Richard Wagner", false, 1850, nullptr, 80,
         "C4 F4*1.5 F4/2 F4*2 | C4 G4*1.5 E4/2 F4*2 | C4 F4*1.5 Bb4/2 Bb4 A4*1.5 G4/2 F4 E4*1.5 F4/2 G4*2 | "
         "C4 F4*1.5 F4/2 F4*2 | C4 G4*1.5 E4/2 F4*2 | C4 F4*1.5 Bb4/2 Bb4 A4 G4 F4*1.5 E4/2 F4*3"},
    Tune{"greensleeves", "Greensleeves", "rap", "England", true, 1580, nullptr, 130,
         "A4 | C5*2 D5 | E5*1.5 F5/2 E5 | D5*2 B4 | G4*1.5 A4/2 B4 | C5*2 A4 | A4*1.5 G#4/2 A4 | B4*2 G#4 | "
         "E4*2 A4 | C5*2 D5 | E5*1.5 F5/2 E5 | D5*2 B4 | G4*1.5 A4/2 B4 | C5*1.5 B4/2 A4 | G#4*1.5 F#4/2 G#4 | "
         "A4*3"},
    Tune{"auld-lang-syne", "Auld Lang Syne", "rap", "Scotland", true, 1799, nullptr, 90,
         "C4 | F4*1.5 F4/2 F4 A4 | G4*1.5 F4/2 G4 A4/2 G4/2 | F4*1.5 F4/2 A4 C5 | D5*3 D5 | C5*1.5 A4/2 A4 F4 | "
         "G4*1.5 F4/2 G4 A4/2 G4/2 | F4*1.5 D4/2 D4 C4 | F4*3"},
    // country
    Tune{"oh-susanna", "Oh! Susanna", "country", kFoster, false, 1848, "foster", 130,
         "C4/2 D4/2 | E4 G4 G4*1.5 A4/2 | G4 E4 C4*1.5 D4/2 | E4 E4 D4 C4 | D4*3 C4/2 D4/2 | E4 G4 G4*1.5 A4/2 "
         "| G4 E4 C4*1.5 D4/2 | E4 E4 D4 D4 | C4*3 r | F4*2 F4*2 | A4 A4*2 A4 | G4 G4 E4 C4 | D4*3 C4/2 D4/2 | "
         "E4 G4 G4*1.5 A4/2 | G4 E4 C4*1.5 D4/2 | E4 E4 D4 D4 | C4*3"},
    Tune{"camptown", "Camptown Races", "country", kFoster, false, 1850, "foster", 140,
         "G4/2 G4/2 E4/2 G4/2 A4/2 G4/2 E4 | E4/2 D4*1.5 E4/2 D4*1.5 | G4/2 G4/2 E4/2 G4/2 A4/2 G4/2 E4 | "
         "D4/2 E4/2 D4/2 C4*1.5 r | C4*1.5 C4/2 E4/2 G4/2 C5*2 | A4*1.5 A4/2 C5/2 A4/2 G4*2 | G4/2 G4/2 E4/2 "
         "G4/2 A4/2 G4/2 E4 | D4/2 E4/2 D4/2 C4*2"},
    Tune{"old-folks", "Old Folks at Home (Swanee River)", "country", kFoster, false, 1851, "foster", 80,
         "E4*1.5 D4/2 C4/2 E4/2 D4/2 C4/2 | C5 A4 C5*2 | G4*1.5 E4/2 C4 E4 | D4*3 r | E4*1.5 D4/2 C4/2 E4/2 "
         "D4/2 C4/2 | C5 A4 C5*2 | G4*1.5 E4/2 C4/2 D4/2 D4 | C4*3 r"},
    Tune{"amazing-grace", "Amazing Grace", "country", "United States", true, 1829, nullptr, 80,
         "D4 | G4*2 B4/2 G4/2 | B4*2 A4 | G4*2 E4 | D4*2 D4 | G4*2 B4/2 G4/2 | B4*2 A4 | D5*3 | r B4 D5*1.5 "
         "B4/2 D5/2 B4/2 | G4*2 D4 | E4*1.5 G4/2 G4/2 E4/2 | D4*2 D4 | G4*2 B4/2 G4/2 | B4*2 A4 | G4*3"},
    Tune{"red-river", "Red River Valley", "country", "Canada", true, 1870, nullptr, 100,
         "C4/2 F4/2 | A4 A4 A4*1.5 G4/2 | A4 G4 F4*2 | r/2 F4/2 G4 F4/2 G4/2 A4 C5/2 A4/2 | G4*3 r/2 C4/2 | "
         "F4 A4 A4*1.5 G4/2 | A4 Bb4 C5*2 | r/2 D5/2 C5 Bb4/2 A4/2 G4 A4/2 G4/2 | F4*3"},
    // french
    Tune{"frere-jacques", "Frère Jacques", "french", "France", true, 1780, "french-trad", 110,
         "C4 D4 E4 C4 | C4 D4 E4 C4 | E4 F4 G4*2 | E4 F4 G4*2 | G4/2 A4/2 G4/2 F4/2 E4 C4 | G4/2 A4/2 G4/2 "
         "F4/2 E4 C4 | C4 G3 C4*2 | C4 G3 C4*2"},
    Tune{"au-clair", "Au clair de la lune", "french", "France", true, 1780, "french-trad", 100,
         "C4 C4 C4 D4 | E4*2 D4*2 | C4 E4 D4 D4 | C4*4 | C4 C4 C4 D4 | E4*2 D4*2 | C4 E4 D4 D4 | C4*4 | "
         "D4 D4 D4 D4 | A3*2 A3*2 | D4 C4 B3 A3 | G3*4 | C4 C4 C4 D4 | E4*2 D4*2 | C4 E4 D4 D4 | C4*4"},
    Tune{"sur-le-pont", "Sur le pont d'Avignon", "french", "France", true, 1853, "french-trad", 120,
         "C4 C4 C4*2 | D4 D4 D4*2 | E4 F4 G4 C4 | B3 C4 D4 G3 | C4 C4 C4*2 | D4 D4 D4*2 | E4 F4 G4 C4 | "
         "D4 B3 C4*2"},
    Tune{"ah-vous-dirai-je", "Ah ! vous dirai-je, maman", "french", "France", true, 1761, "french-trad", 110,
         "C4 C4 G4 G4 | A4 A4 G4*2 | F4 F4 E4 E4 | D4 D4 C4*2 | G4 G4 F4 F4 | E4 E4 D4*2 | G4 G4 F4 F4 | "
         "E4 E4 D4*2 | C4 C4 G4 G4 | A4 A4 G4*2 | F4 F4 E4 E4 | D4 D4 C4*2"},
    Tune{"marseillaise", "La Marseillaise", "french", "Claude Joseph Rouget de Lisle", false, 1792, nullptr, 100,
         "D4/2 D4*0.75 D4/4 | G4 G4 A4 A4 | D5*1.5 B4/2 G4*0.75 G4/4 B4*0.75 G4/4 | E4 C5*2 A4*0.75 F#4/4 | "
         "G4*3 r | G4*0.75 A4/4 B4 B4 B4 C5*0.75 B4/4 | B4 A4 r A4*0.75 B4/4 | C5 C5 C5 D5*0.75 C5/4 | B4*3"},
    // latin
    Tune{"cucaracha", "La Cucaracha", "latin", "Mexico", true, 1910, "mexican-trad", 150,
         "C4/2 C4/2 C4/2 F4 A4 r | C4/2 C4/2 C4/2 F4 A4 r | F4/2 F4/2 E4/2 E4/2 D4/2 D4/2 C4*2 r | "
         "C4/2 C4/2 C4/2 E4 G4 r | C4/2 C4/2 C4/2 E4 G4 r | C5/2 D5/2 C5/2 Bb4/2 A4/2 G4/2 F4*2"},
    Tune{"la-bamba", "La Bamba", "latin", "Mexico", true, 1908, "mexican-trad", 150,
         "C4/2 C4/2 F4/2 F4/2 G4/2 G4/2 F4 | C4/2 C4/2 F4/2 F4/2 G4/2 G4/2 F4 | E4/2 F4/2 G4 G4/2 G4/2 A4/2 G4/2 "
         "| F4/2 E4/2 F4/2 G4 r | E4/2 F4/2 G4 G4/2 G4/2 A4/2 G4/2 | F4/2 E4/2 F4*2"},
    Tune{"jarabe", "Jarabe Tapatío (Mexican Hat Dance)", "latin", "Mexico", true, 1860, "mexican-trad", 140,
         "A3/2 D4/2 r/2 A3/2 D4/2 r/2 A3/2 D4 | r/2 A3/2 D4/2 E4/2 F#4/2 r/2 D4/2 C#4 r | A3/2 C#4/2 r/2 A3/2 "
         "C#4/2 r/2 A3/2 C#4 | r/2 A3/2 C#4/2 D4/2 E4/2 r/2 C#4/2 D4 r"},
    Tune{"la-paloma", "La Paloma", "latin", "Sebastián Yradier", false, 1863, nullptr, 80,
         "G4*1.5 A4/2 G4 E4 | F4*2 D4*2 | A4*1.5 B4/2 A4 F4 | G4*2 E4*2 | C5*1.5 B4/2 A4 G4 | "
         "F4*1.5 E4/2 D4 C4 | D4*4"},
    Tune{"habanera", "Habanera (Carmen)", "latin", "Georges Bizet", false, 1875, nullptr, 70,
         "D5*1.5 C#5/2 C5 C5/2 B4/2 | Bb4*1.5 A4/2 Ab4 G4/2 F#4/2 | F4/2 F4/4 F4/4 E4/2 F4/2 G4/2 F4/2 E4*2 | "
         "D5*1.5 C#5/2 C5 C5/2 B4/2 | Bb4*1.5 A4/2 Ab4 G4/2 F#4/2 | F4 E4/2 F4/2 G4/2 F4/2 E4*2"},
};

// A tune's artist field refers to one of these keys. With four renditions for each tune,
// Beethoven's four tunes make 16 clips and Grieg's two make 8. Ranks are not unique: the first two
// rows share rank 1.
const std::array kArtists{
    Artist{"beethoven", kBeethoven, 2, 1},
    Artist{"french-trad", "French traditional songs", 74, 1},
    Artist{"mozart", kMozart, 20, 2},
    Artist{"foster", kFoster, 61, 3},
    Artist{"mexican-trad", "Mexican traditional songs", 100, 4},
    Artist{"grieg", kGrieg, 4, 5},
};

// The tables below are sized by these counts, and the first static_assert in renditions() ties
// their product, 45, to the tune table.
constexpr int kGenres = 9, kTunesPerGenre = 5;
// A word's position is the genre's number: it indexes kGenreTempo and the lists in renditions(),
// and it sets the order of the output. The borrowing steps count along this list, so swapping two
// words changes who borrows what.
constexpr std::array<const char *, kGenres> kGenreWords{"rock",  "pop", "electronic", "hip-hop", "dance",
                                                        "rap",   "country", "french", "latin"};
// How fast a genre plays a tune from elsewhere, against its written tempo.
constexpr std::array<double, kGenres> kGenreTempo{1.1, 1.0, 1.1, 0.85, 1.15, 0.9, 1.0, 0.95, 1.05};

// The n-th tune of a genre is also played by the genres this many places further on (wrapping
// round): three different ones for each n, so every genre borrows 15 tunes, none of them twice.
constexpr std::array<std::array<int, 3>, kTunesPerGenre> kBorrowedBy{
    {{1, 4, 7}, {2, 5, 8}, {3, 6, 1}, {4, 7, 2}, {5, 8, 3}}};

// Catalogue years of a genre's 20 clips. The game asks for a span between two adjacent stops of
// its slider as [1960, 1990], [1990, 2000], [2000, 2010], [2010, 2015] and [2015, next year], both
// ends included: clips on a stop's year count for both spans, so each span holds five.
constexpr std::array kSlotYears{1966, 1973, 1979, 1985, 1990, 1993, 1997, 2000, 2000, 2004,
                                2007, 2010, 2011, 2012, 2014, 2015, 2017, 2019, 2021, 2023};
// Where a genre's own five tunes sit among those slots: one in each span.
constexpr std::array kHomeSlots{1, 5, 9, 13, 17};

// Compares text, not pointers, because one side is a std::string_view; two equal literals need not
// share an address.
int genreIndex(std::string_view word) {
    for (int g = 0; g < kGenres; ++g)
        if (word == kGenreWords[g]) return g;
    // Reached when no genre word matches. renditions() uses the result directly as an array index,
    // so a tune's genre must be spelled exactly as in kGenreWords.
    return -1;
}

}  // namespace

// Both functions return views of the static tables: nothing is copied, and the spans stay valid
// for the whole run.
std::span<const Tune> tunes() { return kTunes; }
std::span<const Artist> artists() { return kArtists; }

// Builds the list afresh on each call and gives the same result each time, as the artist counters
// are local. Genre g fills positions 20 * g to 20 * g + 19, and the years never go down within a
// genre.
std::vector<Rendition> renditions() {
    // Checks the total only. The split into five per genre is up to the table, and the code below
    // depends on it: own[g][n] is read for n from 0 to 4.
    static_assert(kTunes.size() == kGenres * kTunesPerGenre);
    // Own and borrowed tunes must fill the slots exactly: 5 * (1 + 3) = 20. The 3 comes from the
    // row type of kBorrowedBy, so giving each tune another borrower stops the build here until the
    // years are extended to match.
    static_assert(kSlotYears.size() == kTunesPerGenre * (1 + std::tuple_size_v<decltype(kBorrowedBy)::value_type>));
    // A genre's own tunes first, then the borrowed ones, each placed on its slot.
    std::array<std::vector<const Tune *>, kGenres> own, borrowed;
    // One pass over the table keeps the own and borrowed lists in table order. That order later
    // decides the slot, and with it the year, of a clip.
    for (size_t i = 0; i < kTunes.size(); ++i) {
        const int home = genreIndex(kTunes[i].genre);
        // Stores addresses, not copies. They are passed on into the renditions and stay valid
        // because kTunes is static.
        own[home].push_back(&kTunes[i]);
        // Steps count from the home genre and wrap after the ninth. La Bamba is tune 1 of latin,
        // genre 8, so steps 2, 5 and 8 give 10, 13 and 16 modulo 9, that is 1, 4 and 7: pop, dance
        // and french. No step is 0 or 9, so a tune is never lent to its own genre.
        for (int step : kBorrowedBy[i % kTunesPerGenre]) borrowed[(home + step) % kGenres].push_back(&kTunes[i]);
    }
    std::vector<Rendition> out;
    // Counts the clips handed out so far for each artist key; a key seen for the first time starts
    // at 0. It is declared outside the genre loop so that the alternation carries on from one
    // genre to the next.
    std::map<std::string, int> perArtist;
    for (int g = 0; g < kGenres; ++g) {
        // The empty braces set the pointers to null, which marks a slot as still free for a
        // borrowed tune.
        std::array<const Tune *, kSlotYears.size()> slots{};
        // Own tunes have to be placed before the gaps are filled. They land, in table order, on
        // the years 1973, 1993, 2004, 2012 and 2019.
        for (int n = 0; n < kTunesPerGenre; ++n) slots[kHomeSlots[n]] = own[g][n];
        // The 15 borrowed tunes meet 15 free slots, so the iterator reaches the end only when the
        // last gap has been filled and is not read there.
        auto next = borrowed[g].begin();
        // The loop variable refers to the pointer in the array, so assigning to it fills the slot
        // itself. For rock, slot 0 takes Für Elise, slot 1 already holds the home tune, and slots
        // 2 and 3 take Canon in D and Korobeiniki.
        for (const Tune *&slot : slots)
            if (!slot) slot = *next++;
        // The slot number picks the year and, for a tune with no artist, the difficulty too: even
        // slots give 1, odd slots 2. The home slots are all odd, so a home clip with no artist
        // gets 2.
        for (size_t s = 0; s < slots.size(); ++s) {
            const Tune &t = *slots[s];
            // One test settles both choices below: written or scaled tempo, and plain or suffixed
            // key. It compares text, as genreIndex() does.
            const bool home = t.genre == std::string_view(kGenreWords[g]);
            // An artist's clips alternate their easiest level, so that together they cover 1 to 5.
            const int base = 1 + (t.artist ? perArtist[t.artist]++ : static_cast<int>(s)) % 2;
            // For rock, slot 0 becomes Für Elise at lround(75 * 1.1) = 83 bpm, year 1966, key
            // fur-elise@rock, with difficulty 1 as the first Beethoven clip. Slot 1 is the home
            // tune at its written 140 bpm, year 1973, with the plain key mountain-king. The genre
            // suffix is what keeps the four renditions of one tune apart.
            out.push_back({&t, kGenreWords[g], home ? t.bpm : static_cast<int>(std::lround(t.bpm * kGenreTempo[g])),
                           kSlotYears[s], base, home ? std::string(t.key) : std::string(t.key) + "@" + kGenreWords[g]});
        }
    }
    return out;
}

}  // namespace orbitune::democlips
