#pragma once
// Player texts placed in the scene settings (tips, cheers, panel titles) are written in English; this gives
// one in the current interface language. The texts themselves are listed for the translation tools in
// scenetexts.cpp, which follows config/scene.json.
#include <QCoreApplication>
#include <QString>

namespace orb {

inline QString sceneText(const QString& english)
{
    return QCoreApplication::translate("SceneText", english.toUtf8().constData());
}

// A genre's name as players read it, from its key ("hip_hop" or "hip-hop" is "HIP-HOP"), in the interface
// language (the genre names are scene texts: the genre buttons show them).
inline QString genreName(QString key)
{
    return sceneText(key.replace(u'_', u'-').toUpper());
}

} // namespace orb
