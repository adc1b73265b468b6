#include "core/gamemodel.h"

#include <QDate>

#include "engine/scene/scene.h"
#include "engine/base/settings.h"

namespace orb {

PowerUpsAddon::PowerUpsAddon(int v)
    : SkipForward(v), HalfAnswer(v), MoreTime(v), Life(0), SkipQuestion(v)
{
}

PowerUpsAddon::PowerUpsAddon(int v, const PowerUpsAddon& add)
    : SkipForward(v + add.SkipForward), HalfAnswer(v + add.HalfAnswer), MoreTime(v + add.MoreTime),
      Life(add.Life), SkipQuestion(v + add.SkipQuestion)
{
}

PowerUpsAddon::PowerUpsAddon(const PowerUpsAddon& cur, const PowerUpsAddon& add)
    : SkipForward(cur.SkipForward + add.SkipForward + 1), HalfAnswer(cur.HalfAnswer + add.HalfAnswer + 1),
      MoreTime(cur.MoreTime + add.MoreTime + 1), Life(add.Life),
      SkipQuestion(cur.SkipQuestion + add.SkipQuestion + 1)
{
}

GameTypeManager::~GameTypeManager()
{
    SingleInstance<GameTypeManager>::release(this);
}

void GameTypeManager::awake()
{
    // The node survives scene loads either way; a duplicate removes only this component, not its node.
    if (node())
        node()->dontDestroyOnLoad();
    if (!SingleInstance<GameTypeManager>::claim(this)) {
        removeSelf();
        return;
    }
    // The table is content of the scene: one entry per GameTypeEnum value, at that index.
    GameTypeList = fromJson<QList<GameTypeListClass>>(
        Settings::instance().value(QStringLiteral("GameTypeManager.GameTypeList")));
}

namespace {
// The year written in a mark's name ("_1990" -> 1990); "_Today" holds none and yields 0.
int markYear(EnumGameMusicYears mark)
{
    switch (mark) {
    case EnumGameMusicYears::_1980: return 1980;
    case EnumGameMusicYears::_1990: return 1990;
    case EnumGameMusicYears::_2000: return 2000;
    case EnumGameMusicYears::_2010: return 2010;
    case EnumGameMusicYears::_2015: return 2015;
    case EnumGameMusicYears::_Today: return 0;
    }
    return 0;
}
} // namespace

std::array<int, 2> GameTypeManager::CovertMusicYearRangeEnumToYears(EnumGameMusicYears start, EnumGameMusicYears end)
{
    // The current year is covered fully by ending a year later; the first mark reaches back to all older music.
    const int last = end == EnumGameMusicYears::_Today ? QDate::currentDate().year() + 1 : markYear(end);
    const int first = start == EnumGameMusicYears::_1980 ? 1960 : markYear(start);
    return {first, last};
}

} // namespace orb
