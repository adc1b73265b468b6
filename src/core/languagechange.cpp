#include "core/languagechange.h"

#include <QCoreApplication>
#include <QEvent>

namespace orb {

LanguageChange::LanguageChange()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LanguageChange& LanguageChange::instance()
{
    static LanguageChange* notice = new LanguageChange; // lives as long as the application
    return *notice;
}

void LanguageChange::follow(QObject* context, std::function<void()> remake)
{
    connect(&instance(), &LanguageChange::changed, context, std::move(remake));
}

bool LanguageChange::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
        emit changed();
    return false;
}

} // namespace orb
