/*
 * Switches the interface language by swapping the installed Qt translator and layout direction.
 * awake applies the stored choice through SetLanguage, the same path later changes take. A change
 * is stored and announced only after its translation has loaded.
 */
#include "settings/languagemanager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QTranslator>

#include "core/datacontroller.h"
#include "engine/base/log.h"

namespace orb {

namespace {
std::optional<LanguagesEnum> parseLanguage(const QString& name)
{
    bool ok = false;
    // Surrounding spaces are ignored but case counts: " Spanish " is found, "spanish" is not.
    const int v = QMetaEnum::fromType<LanguagesEnum>().keyToValue(name.trimmed().toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return LanguagesEnum(v);
}
} // namespace

LanguageManager::~LanguageManager()
{
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    SingleInstance<LanguageManager>::release(this);
}

LanguageManager* LanguageManager::Instance() { return SingleInstance<LanguageManager>::Instance(); }

void LanguageManager::awake()
{
    // An instance that fails to claim the single place stops here and leaves the language alone.
    if (!SingleInstance<LanguageManager>::claim(this))
        return;
    DataController* data = DataController::Instance();
    const QString stored = data ? data->SelectedLanguage() : QString();
    SetLanguage(stored.trimmed().isEmpty() ? QStringLiteral("English") : stored);
}

QStringList LanguageManager::languageNames()
{
    return {QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("Arabic")};
}

QString LanguageManager::codeOf(LanguagesEnum language)
{
    switch (language) {
    case LanguagesEnum::Arabic: return QStringLiteral("ar");
    case LanguagesEnum::Spanish: return QStringLiteral("es");
    case LanguagesEnum::English: break;
    }
    return QStringLiteral("en");
}

QString LanguageManager::nameOfCode(const QString& code)
{
    // Each name in languageNames must be a key of LanguagesEnum, because the parse result is
    // dereferenced without a test.
    for (const QString& name : languageNames())
        if (codeOf(*parseLanguage(name)) == code)
            return name;
    return {};
}

QString LanguageManager::currentLanguageName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<LanguagesEnum>().valueToKey(int(current_)));
}

bool LanguageManager::install(LanguagesEnum language)
{
    // The new translation is loaded before the old one is touched, so a failed load leaves the
    // current language working. English keeps this null and shows the source texts.
    std::unique_ptr<QTranslator> next;
    if (language != LanguagesEnum::English) {
        next = std::make_unique<QTranslator>();
        if (!next->load(QStringLiteral(":/i18n/orbitune_") + codeOf(language) + QStringLiteral(".qm")))
            return false;
    }
    // Must come before the assignment below, which deletes the old translator.
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    translator_ = std::move(next);
    if (translator_)
        QCoreApplication::installTranslator(translator_.get());
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(language == LanguagesEnum::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    return true;
}

void LanguageManager::SetLanguage(const QString& LangName)
{
    const std::optional<LanguagesEnum> language = parseLanguage(LangName);
    if (!language) {
        log::warning(QStringLiteral("There is no language named ") + LangName.left(40));
        return;
    }
    // Choosing the current language again skips the install but still stores the name.
    if (*language != current_ && !install(*language)) {
        log::warning(QStringLiteral("The translation of %1 is missing").arg(LangName.trimmed()));
        return;
    }
    // Compared before current_ is overwritten, as the signal below depends on it.
    const bool changed = *language != current_;
    current_ = *language;
    // Stores the enum's own key rather than the text passed in, so stray spaces are not saved.
    if (DataController* data = DataController::Instance())
        data->setSelectedLanguage(currentLanguageName());
    if (!changed)
        return;
    log::info(QStringLiteral("The interface language is now ") + currentLanguageName());
    emit languageChanged();
}

} // namespace orb
