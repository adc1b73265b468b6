#pragma once
// The game's real QML root with the real scenes, as the program builds it, for tests that look at the screens.
// Collects every QML warning so a test can insist on none.
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStringList>

#include "app/appmodel.h"
#include "app/composition.h"

namespace orbtest {

struct QmlApp {
    QmlApp()
    {
        orb::registerScenes(&model);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& e : list)
                warnings << e.toString();
        });
        engine.rootContext()->setContextProperty(QStringLiteral("app"), &model);
        orb::followLanguage(&model, &engine);
        engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        // The program shows the window itself, at its kept size and place.
        if (window)
            window->show();
    }

    orb::AppModel model;
    QQmlApplicationEngine engine;
    QStringList warnings;
    QQuickWindow* window = nullptr; // null when the root did not load
};

} // namespace orbtest
