#pragma once
// Country lookup for new players: asks an IP-geolocation service which country the phone's address belongs
// to. Also holds the fixed list of country names the profile editor offers.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/scene/component.h"
#include "engine/time/routine.h"

namespace orb {

// The part of the geolocation answer the game reads.
struct GeoData {
    Q_GADGET
    Q_PROPERTY(QString Country MEMBER Country)
public:
    QString Country;
};

class GeoCountry : public Component {
    Q_OBJECT
public:
    using Component::Component;
    void awake() override;

    // Calls back with the country name, or a null text when the answer cannot be read; does not call back
    // when the service is unreachable or answers with an error status.
    Routine GetUserCountry(std::function<void(QString)> callback);

    // The 238 names of the country picker, in its order.
    static const QStringList& CountryNames();

    // The geolocation service's address; the request goes to its "/json".
    QString GeoServiceURL;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::GeoData)
