#pragma once
// What a round shows in the top bar, which lies above it (the top bar implements it; the composition hands it to
// the game controller): the loading bar, the experience a right answer earns, the player's name and total.
#include <QString>

namespace orb {

class GameTopBar {
public:
    virtual ~GameTopBar() = default;
    virtual void InitTopProfileButton() = 0;
    virtual void UpdateTopProfileKPButton(int questionKP) = 0;
    virtual void ShowName(bool value) = 0;
    virtual void ShowTextTotalXPScore(bool value) = 0;
    virtual void ShowTotalScoreAndName(bool value) = 0;
    virtual void UpdateLoadingProccessBar(float value, const QString& text) = 0;
    virtual void ResetLoadingProccessBar() = 0;
};

} // namespace orb
