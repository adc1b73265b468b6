/*
 * Exercises the audio engine and the device layer through what they report about themselves, so
 * that the tests also run on machines without sound or a browser. Sound clips are generated on the
 * spot, opened addresses are caught by a handler object, and key presses are sent to a window and
 * observed across steps of the game loop. Audio engine, device and loop are shared by the whole
 * process, so counters are compared with a starting value and handlers and connections are removed
 * again.
 */
#include "testing.h"

#include "engine/media/audio.h"
#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"

#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A mono 16-bit PCM WAV of the given length, all silence.
QString writeWave(const QTemporaryDir& dir, int ms)
{
    // 8000 samples of 2 bytes make 16000 bytes a second, so 200 ms give 16000 * 200 / 1000 = 3200
    // bytes. The product is 32 bits wide and would wrap beyond about 268 seconds.
    const quint32 rate = 8000, bytesPerSecond = rate * 2, dataSize = bytesPerSecond * quint32(ms) / 1000;
    QByteArray wav("RIFF");
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    // The RIFF size counts what follows this field: 4 bytes "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + dataSize);
    wav += "WAVEfmt ";
    // The order is fixed by the format: chunk length, PCM, one channel, sample rate, bytes per
    // second, bytes per frame, bits per sample.
    u32(16); u16(1); u16(1); u32(rate); u32(bytesPerSecond); u16(2); u16(16);
    wav += "data";
    u32(dataSize);
    wav += QByteArray(int(dataSize), '\0');
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(wav);
    return path;
}

} // namespace

TEST(Audio, StateIsKeptWithOrWithoutADevice)
{
    auto& audio = orb::AudioEngine::instance();
    QTemporaryDir dir;
    const QUrl clip = QUrl::fromLocalFile(writeWave(dir, 200));
    const int before = audio.effectsPlayed();
    audio.playEffect(clip);
    audio.playEffect(clip);   // overlapping
    audio.playEffect({});     // nothing to play
    EXPECT_EQ(audio.effectsPlayed(), before + 2);
    audio.stopEffects();
    EXPECT_FALSE(audio.isEffectPlaying());

    // This file is never written. The music checks concern only the state that was asked for, not
    // whether anything can be heard.
    const QUrl music = QUrl::fromLocalFile(dir.filePath(QStringLiteral("music.wav")));
    audio.setMusic(music);
    EXPECT_EQ(audio.music(), music);
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic();
    audio.pauseAll();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.stopMusic();

    // Values outside the range are clamped, not refused: -120 dB becomes -80, and a volume of 2
    // becomes 1.
    audio.setMixerDb(-120);
    EXPECT_EQ(audio.mixerDb(), -80.0f);
    audio.setMixerDb(-6);
    EXPECT_EQ(audio.mixerDb(), -6.0f);
    audio.setMusicVolume(2.0f);
    EXPECT_EQ(audio.musicVolume(), 1.0f);
    audio.setEffectsVolume(0.25f);
    EXPECT_EQ(audio.effectsVolume(), 0.25f);
    audio.setMixerDb(0);
    audio.setEffectsVolume(1);
}

TEST(Audio, WithoutADeviceAnEffectPlaysForTheLengthOfItsClip)
{
    auto& audio = orb::AudioEngine::instance();
    // With a real device the end of the clip depends on its playback, so the check would not reach
    // the silent output.
    if (audio.hasOutputDevice())
        GTEST_SKIP() << "an audio device is present; this checks the silent output";
    QTemporaryDir dir;
    audio.playEffect(QUrl::fromLocalFile(writeWave(dir, 150)));
    EXPECT_TRUE(audio.isEffectPlaying());
    EXPECT_TRUE(orbtest::spinUntil([&] { return !audio.isEffectPlaying(); }, 2000));
}

// ---- device --------------------------------------------------------------------------------------------

namespace {
// Takes the place of the browser. QDesktopServices calls the slot by its name "open", which needs
// Q_OBJECT, and for a class declared in a .cpp the .moc include at the end.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

TEST(Device, OpensOnlyWebAddressesInTheBrowser)
{
    UrlSink sink;
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    orb::log::Capture log;
    auto& device = orb::Device::instance();
    EXPECT_TRUE(device.openUrl(QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc&t=12"))));
    EXPECT_TRUE(device.openUrl(QUrl(QStringLiteral("HTTP://example.org/"))));
    EXPECT_FALSE(device.openUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(device.openUrl(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(device.openUrl(QUrl(QStringLiteral("mailto:support@example.org"))));
    EXPECT_FALSE(device.openUrl(QUrl()));
    EXPECT_TRUE(device.openMailUrl(QUrl(QStringLiteral("mailto:support@example.org?subject=Hi%20there"))));
    EXPECT_FALSE(device.openMailUrl(QUrl(QStringLiteral("https://example.org"))));
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // Two web addresses and one mail address got through. mailto has a handler as well, so one
    // wrongly passed on by openUrl() would be counted here.
    EXPECT_EQ(sink.opened.size(), 3);
    // Four refusals come from openUrl(), including the empty address, and one from openMailUrl().
    EXPECT_EQ(log.count(QStringLiteral("Refused")), 5);
}

TEST(Device, BackKeyCountsInTheFrameThatFollowsIt)
{
    auto& loop = orb::GameLoop::instance();
    auto& device = orb::Device::instance();
    QWindow window;
    device.installBackKeyFilter(&window);
    loop.step();
    EXPECT_FALSE(device.backKeyPressedThisFrame());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_FALSE(device.backKeyPressedThisFrame());   // the current frame is over
    bool seenInUpdate = false;
    // The state is read inside the update signal, where game code would ask for it, and not just
    // after the step.
    const auto connection = QObject::connect(&loop, &orb::GameLoop::update, [&](double) {
        seenInUpdate = device.backKeyPressedThisFrame();
    });
    loop.step();
    EXPECT_TRUE(seenInUpdate);
    // The press lasts exactly one frame; a further step without a key clears it.
    loop.step();
    EXPECT_FALSE(seenInUpdate);
    // The lambda refers to a local variable, so it must not stay connected to the shared loop.
    QObject::disconnect(connection);

    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &other);
    loop.step();
    EXPECT_FALSE(device.backKeyPressedThisFrame());
    device.simulateBackKey();
    loop.step();
    EXPECT_TRUE(device.backKeyPressedThisFrame());
}

TEST(Device, ScreenAwakeVibrateAndNetwork)
{
    auto& device = orb::Device::instance();
    // Vibrating leaves no state to ask for, so its log line is what the test can check.
    orb::log::Capture log;
    device.keepScreenAwake(true);
    EXPECT_TRUE(device.isScreenKeptAwake());
    device.keepScreenAwake(false);
    EXPECT_FALSE(device.isScreenKeptAwake());
    device.vibrate();
    EXPECT_TRUE(log.contains(QStringLiteral("Vibrate")));
    // Loopback-only machines and containers report nothing, which counts as reachable.
    (void)device.isNetworkReachable();
}

#include "media_device_test.moc"
