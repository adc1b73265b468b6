// Sound: the scheme built from the settings, the per-key repeat guard, volumes through the local store, and
// the music switch. Runs without an audio device, so it checks state, not output.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/datacontroller.h"
#include "core/soundcontroller.h"
#include "coretest.h"
#include "engine/media/audio.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace {

using coretest::CoreTest;
using orb::AudioEngine;
using orb::SoundController;

// The effect keys the game plays.
const QStringList kEffectKeys = {
    "50_50_vanish", "ButtonRotate", "PlayMainMenu", "avatar_confirm", "avatar_tap", "button_tap", "confetti_launch",
    "correct_answer", "double_score", "fireworks", "level_up", "more_time", "new_high_score", "new_life", "no_score",
    "play_tap", "score_rise_beep", "settings_beep", "skip_question", "spin_click", "spin_reward", "time_ending",
    "timeout", "update_profile", "video_rewind", "win", "wrong_answer"};

// Each test gets its own scene with one data controller and one sound controller. The audio engine
// and the game loop are process-wide singletons, so tests compare play counts with a value read
// beforehand, not with absolute numbers.
class SoundTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        data = scene.addNode(QStringLiteral("DataController"))->add<orb::DataController>();
        sound = scene.addNode(QStringLiteral("SoundController"))->add<SoundController>();
        ASSERT_TRUE(data && sound);
        orb::SoundControllerSettings s;
        s.AudioClips = kEffectKeys;
        s.ClipsFolder = QStringLiteral(ORBITUNE_SOUNDS_DIR);
        s.MusicClip = QStringLiteral("music_theme");
        // The theme is loaded but stays silent, which the restart test below relies on.
        s.PlayMusicOnAwake = false;
        sound->configure(s);
        // Leave the very start of real time behind, as a running app would be.
        orb::GameLoop::instance().advance(1.0);
    }
    void TearDown() override
    {
        // The engine outlives the fixture, so music started by one test would still be playing in
        // the next.
        AudioEngine::instance().stopMusic();
        CoreTest::TearDown();
    }
    int played() const { return AudioEngine::instance().effectsPlayed(); }

    orb::Scene scene{QStringLiteral("Game")};
    orb::DataController* data = nullptr;
    SoundController* sound = nullptr;
};

// The key list comes from the game's real scene settings, with just the folder redirected to the
// generated sounds. A key missing from the settings therefore fails here as well as a missing
// file.
TEST_F(SoundTest, EveryEffectKeyOfTheSceneHasAGeneratedClip)
{
    QFile file(QStringLiteral(ORBITUNE_SOURCE_DIR "/config/scene.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject scene = QJsonDocument::fromJson(file.readAll()).object();
    auto settings = orb::fromJson<orb::SoundControllerSettings>(scene.value(QStringLiteral("SoundController")));
    settings.ClipsFolder = QStringLiteral(ORBITUNE_SOUNDS_DIR);
    // Capturing starts right before configure, so the check covers the lines logged by this second
    // setup.
    orb::log::Capture log;
    sound->configure(settings);
    EXPECT_FALSE(log.contains(QStringLiteral("No audio clip found: nothing plays")));
    for (const QString& key : kEffectKeys)
        EXPECT_NE(sound->soundData(key), nullptr) << key.toStdString();
    EXPECT_FALSE(sound->MusicClip.isNull());
}

// The guard is 0.15 s per key. At 0 s the first spin_click and the correct_answer play, giving +2.
// At 0.1 s spin_click is refused, and at 0.16 s it plays, giving +3.
TEST_F(SoundTest, TheSameKeyPlaysOncePerThresholdAndKeysAreGuardedApart)
{
    auto& loop = orb::GameLoop::instance();
    const int before = played();
    sound->PlaySound(QStringLiteral("spin_click"));
    sound->PlaySound(QStringLiteral("spin_click"));
    sound->PlaySound(QStringLiteral("correct_answer"));
    EXPECT_EQ(played(), before + 2);
    loop.advance(0.1);
    sound->PlaySound(QStringLiteral("spin_click"));
    EXPECT_EQ(played(), before + 2);
    // This also shows that a refused call does not restart the guard: counted from the refusal,
    // just 0.06 s would have passed and the next call would be refused too.
    loop.advance(0.06);
    sound->PlaySound(QStringLiteral("spin_click"));
    EXPECT_EQ(played(), before + 3);
    EXPECT_FLOAT_EQ(sound->soundData(QStringLiteral("spin_click"))->TTL, 0.15f);
}

TEST_F(SoundTest, TheGuardRunsOnRealTimeWhileTheGameIsPaused)
{
    auto& loop = orb::GameLoop::instance();
    // With a scale of zero, game time stands still and the 0.2 s below passes in real time alone.
    // A guard on game time would refuse the second tap.
    loop.setTimeScale(0);
    const int before = played();
    sound->PlaySound(QStringLiteral("button_tap"));
    loop.advance(0.2);
    sound->PlaySound(QStringLiteral("button_tap"));
    EXPECT_EQ(played(), before + 2);
}

TEST_F(SoundTest, AClipPlaysAtOnceEvenRightAfterTheAppStarted)
{
    // Undoes the second that SetUp advanced. A guard that took "never played" as "played at time
    // zero" would swallow this first sound.
    orb::GameLoop::instance().resetForTest();
    const int before = played();
    sound->PlaySound(QStringLiteral("play_tap"));
    EXPECT_EQ(played(), before + 1);
}

TEST_F(SoundTest, AnUnknownKeyOrAnEmptySlotOnlyLogs)
{
    orb::log::Capture log;
    const int before = played();
    sound->PlaySound(QStringLiteral("kazoo"));
    EXPECT_EQ(played(), before);
    EXPECT_TRUE(log.contains(QStringLiteral("Sound player: no audio clip for kazoo")));

    orb::SoundControllerSettings s;
    // One good key, one empty slot and one name without a file. The last two each log a line and
    // get no entry, so the scheme ends with a single sound.
    s.AudioClips = QStringList{QStringLiteral("win"), QString(), QStringLiteral("no_such_file")};
    s.ClipsFolder = QStringLiteral(ORBITUNE_SOUNDS_DIR);
    sound->configure(s);
    EXPECT_EQ(log.count(QStringLiteral("No audio clip found: nothing plays")), 2);
    EXPECT_EQ(sound->SoundScheme().size(), 1);
}

TEST_F(SoundTest, PlayingAClipDirectlyAddsItUnderItsName)
{
    // The clip has to be fetched before the next configure, which replaces the scheme with an
    // empty one.
    const orb::AudioClip clip = sound->clipNamed(QStringLiteral("win"));
    orb::SoundControllerSettings s;
    s.ClipsFolder = QStringLiteral(ORBITUNE_SOUNDS_DIR);
    sound->configure(s);
    ASSERT_EQ(sound->soundData(QStringLiteral("win")), nullptr);
    const int before = played();
    sound->PlaySound(clip);
    // A clip passed directly goes under the same guard as a key, so the immediate repeat is
    // refused.
    sound->PlaySound(clip);
    EXPECT_EQ(played(), before + 1);
    EXPECT_NE(sound->soundData(QStringLiteral("win")), nullptr);
    // A null clip is ignored: the count stays where it was.
    sound->PlaySound(orb::AudioClip{});
    EXPECT_EQ(played(), before + 1);
}

TEST_F(SoundTest, StartAppliesTheStoredVolumes)
{
    // Both values are stored before startAll, because it is the start that carries them over to
    // the engine and the mixer.
    data->setSoundEFXVolume(0.3f);
    data->setGameMusicVolume(-12.0f);
    scene.startAll();
    EXPECT_FLOAT_EQ(AudioEngine::instance().effectsVolume(), 0.3f);
    EXPECT_FLOAT_EQ(sound->MusicOutputMixerVolume(), -12.0f);
}

TEST_F(SoundTest, TheEffectsVolumeBeepsOnlyWhenItChanges)
{
    scene.startAll();
    const int before = played();
    // Setting the value already in force neither beeps nor writes the preference, so the store
    // still has no key for it.
    sound->setSoundVolume(1.0f);  // the stored default
    EXPECT_EQ(played(), before);
    EXPECT_FALSE(orb::PreferenceStore::instance().hasKey(QStringLiteral("SoundEFXVolume")));

    sound->setSoundVolume(0.5f);
    // The beep is guarded but the value is not: 0.4 is stored and applied although its beep is
    // dropped.
    sound->setSoundVolume(0.4f);  // dragging the slider within the guard: one beep
    EXPECT_EQ(played(), before + 1);
    EXPECT_FLOAT_EQ(data->SoundEFXVolume(), 0.4f);
    EXPECT_FLOAT_EQ(sound->SoundVolume(), 0.4f);
}

TEST_F(SoundTest, MusicVolumesAreStoredAndQuietMixerLevelsMute)
{
    orb::log::Capture log;
    // Levels of -40 and below are turned into -80, both in the store and in the mixer. So -45 and
    // -40 end up as -80, while -6 passes unchanged.
    sound->setMusicOutputMixerVolume(-45.0f);
    EXPECT_FLOAT_EQ(data->GameMusicVolume(), -80.0f);
    EXPECT_FLOAT_EQ(sound->MusicOutputMixerVolume(), -80.0f);
    EXPECT_TRUE(log.contains(QStringLiteral("Music volume changed")));
    sound->setMusicOutputMixerVolume(-40.0f);
    EXPECT_FLOAT_EQ(sound->MusicOutputMixerVolume(), -80.0f);
    sound->setMusicOutputMixerVolume(-6.0f);
    EXPECT_FLOAT_EQ(data->GameMusicVolume(), -6.0f);
    EXPECT_FLOAT_EQ(sound->MusicOutputMixerVolume(), -6.0f);

    // This setter writes the same stored value as the mixer setter above, so the last call of
    // either one wins.
    sound->setMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(sound->MusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(data->GameMusicVolume(), 0.7f);
    // The count is taken after the real change, so one more line would mean that the repeated
    // value was processed again.
    const int lines = log.count(QStringLiteral("Music volume changed"));
    sound->setMusicVolume(0.7f);
    EXPECT_EQ(log.count(QStringLiteral("Music volume changed")), lines) << "an unchanged value does nothing";
}

// PlayMusicOnAwake keeps its default here, unlike in SetUp, and the music is already playing when
// configure returns.
TEST_F(SoundTest, TheScenesMusicStartsAsTheSceneIsBuiltSoALaterStartMayStopIt)
{
    orb::SoundControllerSettings s;
    s.ClipsFolder = QStringLiteral(ORBITUNE_SOUNDS_DIR);
    s.MusicClip = QStringLiteral("music_theme");
    sound->configure(s);
    EXPECT_TRUE(sound->IsActiveMusicPlaying());
    // Stopping between configure and startAll is the point of the test: had the music been started
    // by startAll, it would come back here.
    sound->StopActiveMusic();
    scene.startAll();
    EXPECT_FALSE(sound->IsActiveMusicPlaying());
}

TEST_F(SoundTest, PlayMusicWithTheLoadedClipRestartsOnlyWhenForced)
{
    // SetUp loaded this clip without playing it, so the unforced call finds the same clip and
    // leaves it silent. The forced call starts it.
    const orb::AudioClip theme = sound->MusicClip;
    ASSERT_FALSE(theme.isNull());
    ASSERT_EQ(AudioEngine::instance().music(), theme.url) << "the scene's music is loaded, not started";
    sound->PlayMusic(theme, false);
    EXPECT_FALSE(sound->IsActiveMusicPlaying()) << "the clip already loaded is left as it is";
    sound->PlayMusic(theme, true);
    EXPECT_TRUE(sound->IsActiveMusicPlaying());

    const orb::AudioClip other = sound->clipNamed(QStringLiteral("win"));
    // Paused first, so that the playing state checked below can come from nothing but the new
    // clip, which starts without being forced.
    sound->PauseMusic();
    sound->PlayMusic(other, false);
    EXPECT_EQ(AudioEngine::instance().music(), other.url);
    EXPECT_TRUE(sound->IsActiveMusicPlaying());
    sound->StopActiveMusic();
    EXPECT_FALSE(sound->IsActiveMusicPlaying());

    orb::log::Capture log;
    // Forcing does not help a null clip: it ends in a log line.
    sound->PlayMusic(orb::AudioClip{}, true);
    EXPECT_TRUE(log.contains(QStringLiteral("Sound player: no music clip to play")));
    sound->StopActiveSound();
    EXPECT_TRUE(log.contains(QStringLiteral("Stopping the active sound")));
}

} // namespace
