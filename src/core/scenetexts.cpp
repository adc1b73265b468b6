// The player texts of config/scene.json, listed so the translation tools gather them (see scenetext.h).
// A text added to the scene settings is added here too; the translation test checks that they agree.
#include <QtGlobal>

namespace orb {

[[maybe_unused]] static const char* const kSceneTexts[] = {
    QT_TRANSLATE_NOOP("SceneText", "A narrower span of years raises your score percentage."),
    QT_TRANSLATE_NOOP("SceneText", "Answer fast: the time left is what a right answer scores."),
    QT_TRANSLATE_NOOP("SceneText", "The 50:50 power-up takes away two wrong answers."),
    QT_TRANSLATE_NOOP("SceneText", "A heart on the progress bar gives you a life when you reach it."),
    QT_TRANSLATE_NOOP("SceneText", "Spin the fortune wheel for free every twelve hours."),
    QT_TRANSLATE_NOOP("SceneText", "Sign in to keep your experience and enter the leaderboards."),
    QT_TRANSLATE_NOOP("SceneText", "Great!"),
    QT_TRANSLATE_NOOP("SceneText", "Spot on!"),
    QT_TRANSLATE_NOOP("SceneText", "You know your music!"),
    QT_TRANSLATE_NOOP("SceneText", "Nailed it!"),
    QT_TRANSLATE_NOOP("SceneText", "Superb!"),
    QT_TRANSLATE_NOOP("SceneText", "So close!"),
    QT_TRANSLATE_NOOP("SceneText", "Not this time"),
    QT_TRANSLATE_NOOP("SceneText", "Keep going!"),
    QT_TRANSLATE_NOOP("SceneText", "Next one is yours"),
    QT_TRANSLATE_NOOP("SceneText", "The leaderboard could not be loaded. Check your internet connection and open it again."),
    QT_TRANSLATE_NOOP("SceneText", "The player's challenges could not be loaded. Check your internet connection."),
    QT_TRANSLATE_NOOP("SceneText", "TOP PLAYERS"),
    QT_TRANSLATE_NOOP("SceneText", "GLOBAL LEADERBOARD"),
    QT_TRANSLATE_NOOP("SceneText", "TOURNAMENT"),
    QT_TRANSLATE_NOOP("SceneText", "No artist challenges yet"),
    QT_TRANSLATE_NOOP("SceneText", "Name that tune, spin the wheel, climb the charts."),
    // The genre buttons' labels (the genre names, upper case).
    QT_TRANSLATE_NOOP("SceneText", "ROCK"),
    QT_TRANSLATE_NOOP("SceneText", "POP"),
    QT_TRANSLATE_NOOP("SceneText", "ELECTRONIC"),
    QT_TRANSLATE_NOOP("SceneText", "HIP-HOP"),
    QT_TRANSLATE_NOOP("SceneText", "DANCE"),
    QT_TRANSLATE_NOOP("SceneText", "RAP"),
    QT_TRANSLATE_NOOP("SceneText", "COUNTRY"),
    QT_TRANSLATE_NOOP("SceneText", "FRENCH"),
    QT_TRANSLATE_NOOP("SceneText", "LATIN"),
};

} // namespace orb
