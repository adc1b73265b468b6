#pragma once
// Enumerations of the menus; their names travel in settings and analytics.
#include <QObject>

namespace orb {

// In a namespace of their own: Qt keeps one meta-object per Q_NAMESPACE, and orb has several headers of enums.
namespace uienums {
Q_NAMESPACE

enum class EnumDialogMessageType {
    Alert = 0,
    Notification = 1,
    NoInternet = 2,
    FacebookLogin = 3,
    EmailLogin = 4,
    Reward = 5,
    NotificationFacebook = 6,
    AppleLogin = 7,
};
Q_ENUM_NS(EnumDialogMessageType)

enum class EnumDialogMessagePosition { PreSet = 0, Top = 1, Center = 2, Bottom = 3 };
Q_ENUM_NS(EnumDialogMessagePosition)

enum class EnumMenuSelections { Trivia = 0, Challenge = 1, Bonus = 2 };
Q_ENUM_NS(EnumMenuSelections)

} // namespace uienums

using uienums::EnumDialogMessagePosition;
using uienums::EnumDialogMessageType;
using uienums::EnumMenuSelections;

} // namespace orb
