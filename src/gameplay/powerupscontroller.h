#pragma once
// The five power-up kinds as content: each with a name, an icon and the size of its effect (seconds for the
// skip forward, wrong answers removed for the 50:50). Set up from the scene settings.
#include <QString>

#include "engine/scene/component.h"
#include "engine/base/json.h"

namespace orb {

struct SO_PowerUp {
    Q_GADGET
    Q_PROPERTY(QString objectName MEMBER objectName)
    Q_PROPERTY(QString sprite_PowerUp MEMBER sprite_PowerUp)
    Q_PROPERTY(int powerUpValue MEMBER powerUpValue)
public:
    bool operator==(const SO_PowerUp&) const = default;
    QString objectName = QStringLiteral("PowerUP");
    QString sprite_PowerUp; // resource path of the icon
    int powerUpValue = 0;
};

struct PowerUpsSettings {
    Q_GADGET
    Q_PROPERTY(orb::SO_PowerUp SkipForward MEMBER SkipForward)
    Q_PROPERTY(orb::SO_PowerUp HalfAnswer MEMBER HalfAnswer)
    Q_PROPERTY(orb::SO_PowerUp MoreTime MEMBER MoreTime)
    Q_PROPERTY(orb::SO_PowerUp Life MEMBER Life)
    Q_PROPERTY(orb::SO_PowerUp SkipQuestion MEMBER SkipQuestion)
public:
    SO_PowerUp SkipForward, HalfAnswer, MoreTime, Life, SkipQuestion;
};

class PowerUpsController : public Component {
    Q_OBJECT
public:
    static PowerUpsController* Instance() { return SingleInstance<PowerUpsController>::Instance(); }
    ~PowerUpsController() override { SingleInstance<PowerUpsController>::release(this); }
    void awake() override
    {
        if (!SingleInstance<PowerUpsController>::claim(this))
            destroyNode();
    }
    void configure(const PowerUpsSettings& s) { assets = s; }

    PowerUpsSettings assets;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::SO_PowerUp)
