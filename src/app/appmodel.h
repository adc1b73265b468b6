#pragma once
// What the QML root binds to: which scenes are loaded and the main scene's screen controller. It carries no
// logic of its own; the composition root sets it as scenes load and unload.
#include <QObject>
#include <QPointer>

#include "ui/uicontroller.h"

namespace orb {

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool startUpLoaded READ startUpLoaded NOTIFY changed)
    Q_PROPERTY(bool gameLoaded READ gameLoaded NOTIFY changed)
    Q_PROPERTY(orb::UIController* ui READ ui NOTIFY changed)
public:
    using QObject::QObject;
    bool startUpLoaded() const { return startUp_; }
    bool gameLoaded() const { return ui_ != nullptr; }
    UIController* ui() const { return ui_; }

    void setStartUpLoaded(bool v)
    {
        startUp_ = v;
        emit changed();
    }
    void setUi(UIController* ui)
    {
        ui_ = ui;
        emit changed();
    }

signals:
    void changed();

private:
    bool startUp_ = false;
    QPointer<UIController> ui_;
};

} // namespace orb
