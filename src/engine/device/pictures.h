#pragma once
// Pictures the game loaded at run time (downloads, cached files) handed to QML: a view model puts a picture
// under a key and binds its Image to the returned address ("image://pictures/KEY?v=N"; the number changes
// with every put, so the Image reloads). Keys are percent-encoded into the address, so any text is safe.
// Each QML engine gets its own provider (makeProvider(), handed to addImageProvider, which owns it); all of
// them read the one store.
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <QQuickImageProvider>

namespace orb {

class Pictures {
public:
    static Pictures& instance();
    static constexpr const char* kProviderId = "pictures";
    static QQuickImageProvider* makeProvider();

    // Stores (or replaces) the picture; returns the address QML shows it by.
    QString put(const QString& key, const QImage& picture);
    void remove(const QString& key);
    QImage get(const QString& key) const;

private:
    Pictures() = default;
    mutable QMutex mutex_; // providers are asked from the scene graph's thread
    QHash<QString, QImage> pictures_;
    quint64 version_ = 0;
};

} // namespace orb
