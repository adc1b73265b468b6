#include "challenges/uiartistchallengemanager.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QVariantMap>

#include "challenges/challengesmanager.h"
#include "core/soundcontroller.h"
#include "engine/base/json.h"
#include "engine/time/tween.h"

namespace orb {

// ---- the level display -------------------------------------------------------------------------------------

namespace {
// The difficulty names players read, for the translation tools: a name is looked up by its English form.
[[maybe_unused]] const char* const kDifficultyNames[] = {
    QT_TRANSLATE_NOOP("LevelDisplay", "Beginner"), QT_TRANSLATE_NOOP("LevelDisplay", "Easy"),
    QT_TRANSLATE_NOOP("LevelDisplay", "Normal"),   QT_TRANSLATE_NOOP("LevelDisplay", "Hard"),
    QT_TRANSLATE_NOOP("LevelDisplay", "Master"),
};
} // namespace

void LevelDisplay::UpdateLevel(int newLevel, const QString& diff, bool highlightLastLevel)
{
    level = std::clamp(newLevel, 0, 5);
    blinkingMark = highlightLastLevel ? level : 0;
    const QString english = diff.left(1).toUpper() + diff.mid(1).toLower();
    difficulty = diff.isEmpty() ? QString() : QCoreApplication::translate("LevelDisplay", english.toUtf8().constData());
    levelBonus = QString::number(UserArtistChallengesClass::GetScoreForLevel(newLevel));
    lastLevel = newLevel;
    emit changed();
}

// Converts the bursts to maps, because a view can't read the fields of a plain struct through a
// property.
QVariantList ArtistPanel::fireworkList() const
{
    QVariantList out;
    for (const Firework& f : fireworks)
        out << QVariantMap{{QStringLiteral("template"), f.templateIndex}, {QStringLiteral("x"), f.x}, {QStringLiteral("y"), f.y}};
    return out;
}

// ---- the component ---------------------------------------------------------------------------------------

UIArtistChallengeManager::UIArtistChallengeManager(QObject* parent)
    : Component(parent), preGame_(new ArtistPanel(this)), continue_(new ArtistPanel(this)),
      master_(new ArtistPanel(this)), gameOver_(new ArtistPanel(this))
{
}

UIArtistChallengeManager::~UIArtistChallengeManager() { SingleInstance<UIArtistChallengeManager>::release(this); }

void UIArtistChallengeManager::awake()
{
    // The first instance keeps the claim; a later one removes its own node.
    if (!SingleInstance<UIArtistChallengeManager>::claim(this))
        destroyNode();
}

// The wired pointer wins over the singleton. Both can be null, so callers check the result.
ChallengesManager* UIArtistChallengeManager::catalogue() const
{
    return challenges ? challenges : ChallengesManager::Instance();
}

QString UIArtistChallengeManager::FillTextPercentageForRankUpStrip(int level)
{
    return tr("+%1% RANK").arg(UserArtistChallengesClass::GerRankPercentageForLevel(level));
}

QString UIArtistChallengeManager::DifficultyName(int level)
{
    // valueToKey returns null for a number that is no enum value, which becomes an empty name
    // here.
    const char* key = QMetaEnum::fromType<GameDifficultyEnum>().valueToKey(level);
    return key ? QString::fromLatin1(key) : QString();
}

namespace {
// A new filling: what the last one still had on its way ends, and its bursts go with it.
void beginFill(ArtistPanel* p)
{
    p->fill.begin();
    if (!p->fireworks.isEmpty()) {
        p->fireworks.clear();
        emit p->fireworksChanged();
    }
}
} // namespace

void UIArtistChallengeManager::setArtist(ArtistPanel* panel, const UserArtistChallengesClass& r)
{
    panel->artistName = r.name;
    panel->genreText = ChallengesManager::GenreText(r.genre_tag_id);
    panel->mbid = r.mbid;
    panel->picture = r.artist_sprite.texture;
    ChallengesManager* c = catalogue();
    if (!panel->picture.isNull() || !c)
        return;
    // A challenge that came without its picture (not from a drawn row): the cached or stored one.
    panel->fill.start(c->GetArtistSprite(r.mbid, r.name, [panel](const QImage& picture) {
        panel->picture = picture;
        emit panel->changed();
    }));
}

void UIArtistChallengeManager::FillDataPreGamePanel(UserArtistChallengesClass r)
{
    if (r.level == 6) // a completed challenge played again plays the fifth level
        r.level = 5;
    r.level = std::clamp(r.level, 1, 5);
    ArtistPanel* p = preGame_;
    beginFill(p);
    p->rankStrip = FillTextPercentageForRankUpStrip(r.enumChallengeType == EnumChallengeType::Completed ? 1 : r.level);
    p->frame = r.level == 1 ? NewRowArtist : r.level <= 4 ? InProgressRowArtist : CompletedRowArtist;
    if (ChallengesManager* c = catalogue())
        c->ArtistSelectedChallengeClass = r;
    setArtist(p, r);
    p->levels->UpdateLevel(r.level, DifficultyName(r.level), true);
    p->tripleLife = r.enumChallengeBonus == EnumChallengeBonus::TripleLife;
    p->title.clear();
    p->buttonText.clear();
    emit p->changed();
}

void UIArtistChallengeManager::FillDataContinueGamePanel(const UserArtistChallengesClass& r, int Level)
{
    ArtistPanel* p = continue_;
    beginFill(p);
    setArtist(p, r);
    p->levels->UpdateLevel(Level, DifficultyName(Level), false);
    p->rankStrip = FillTextPercentageForRankUpStrip(r.level);
    p->title = tr("Level %1 Completed").arg(Level);
    p->buttonText = tr("Level %1").arg(Level + 1);
    p->tripleLife = false;
    emit p->changed();
    p->fill.after(1.75, [p, Level] { p->levels->UpdateLevel(Level + 1, DifficultyName(Level + 1), true); });
    p->fill.start(AnimateArtistInfo(p));
    p->fill.start(InitRandomFireworks(2, 0.75, p));
}

void UIArtistChallengeManager::FillDataArtistCompletedMasterPanel(const UserArtistChallengesClass& r, int Level)
{
    ArtistPanel* p = master_;
    beginFill(p);
    p->rankStrip = FillTextPercentageForRankUpStrip(r.enumChallengeType == EnumChallengeType::Completed ? 1 : r.level);
    setArtist(p, r);
    p->levels->UpdateLevel(Level, DifficultyName(Level), false);
    p->title = tr("Challenge Completed");
    p->buttonText.clear();
    p->tripleLife = false;
    p->titleScale = 1.0;
    emit p->changed();
    tweens::killTarget(p);
    tweens::to(p, "titleScale", 1.1, 0.5).delay(0.8).ease(Ease::OutBack).loops(6, Loop::PingPong).linkTo(p);
    p->fill.start(InitRandomFireworks(10, 0.7, p));
    if (SoundController* sound = SoundController::Instance())
        sound->PlayMusic();
}

void UIArtistChallengeManager::FillDataGameOverGamePanel(const UserArtistChallengesClass& r, int Level)
{
    ArtistPanel* p = gameOver_;
    beginFill(p);
    setArtist(p, r);
    p->levels->UpdateLevel(Level, DifficultyName(Level), false);
    p->rankStrip.clear();
    p->title = tr("Level %1 Failed").arg(Level);
    p->buttonText.clear();
    p->tripleLife = false;
    emit p->changed();
    p->fill.after(1.75, [p, Level] { p->levels->UpdateLevel(Level, DifficultyName(Level), true); });
    p->fill.start(AnimateArtistInfo(p));
}

// Puts the parts off screen and slides them in: the picture lands at 0.75 s, the name at 1.15 s,
// the level marks at 1.4 s. The sequence runs on its own, so the routine ends after one frame
// without waiting for it.
Routine UIArtistChallengeManager::AnimateArtistInfo(ArtistPanel* p)
{
    const double w = settings.CanvasWidth;
    tweens::killTarget(p);
    p->infoVisible = false;
    p->nameOffset = 1.5 * w;
    p->levelsOffset = 1.5 * w;
    p->pictureOffset = -w;
    emit p->changed();
    tweens::sequence()
        .interval(0.55)
        .callback([p] {
            p->infoVisible = true;
            emit p->changed();
        })
        .append(tweens::to(p, "pictureOffset", 0.0, 0.2))
        .append(tweens::to(p, "nameOffset", 0.0, 0.4))
        .join(tweens::to(p, "levelsOffset", 0.0, 0.65))
        .linkTo(p)
        .start();
    co_await nextFrame();
}

Routine UIArtistChallengeManager::InitRandomFireworks(int amount, double waitBetween, ArtistPanel* p)
{
    const int w = int(settings.CanvasWidth), h = int(settings.CanvasHeight);
    co_await waitSeconds(0.6);
    for (int i = 0; i < amount && settings.FireWorksParticle > 0; ++i) {
        const int k = int(random.bounded(settings.FireWorksParticle));
        for (int j = 0; j <= k; ++j) {
            const ArtistPanel::Firework f{j, int(random.bounded(w / 6, w - w / 6)), int(random.bounded(h / 10, h - h / 10))};
            p->fireworks << f;
            emit p->fireworksChanged();
            p->fill.after(settings.FireworkLifetime, [p] {
                if (!p->fireworks.isEmpty())
                    p->fireworks.removeFirst();
                emit p->fireworksChanged();
            });
            co_await waitSeconds(random.generateDouble() * waitBetween / 2);
        }
        co_await waitSeconds(waitBetween);
    }
    if (SoundController* sound = SoundController::Instance())
        sound->StopActiveSound();
}

void UIArtistChallengeManager::OnClick_TabButtonProgressNew()
{
    if (!tabCompletedOn_)
        return;
    tabCompletedOn_ = false;
    emit tabsChanged();
    setEmptyListVisible(false);
    if (ChallengesManager* c = catalogue())
        c->GenereateRowsForInProgressAndNew();
}

void UIArtistChallengeManager::OnClick_TabButtonCompleted()
{
    if (tabCompletedOn_)
        return;
    tabCompletedOn_ = true;
    emit tabsChanged();
    if (ChallengesManager* c = catalogue())
        c->GenereateRowsForCompleted();
}

void UIArtistChallengeManager::setLoadingVisible(bool v)
{
    if (loadingVisible_ == v)
        return;
    loadingVisible_ = v;
    emit textsChanged();
}

void UIArtistChallengeManager::setEmptyListVisible(bool v)
{
    if (emptyListVisible_ == v)
        return;
    emptyListVisible_ = v;
    emit textsChanged();
}

} // namespace orb
