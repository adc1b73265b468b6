#pragma once
// The interface language: which of the game's languages is current, remembered in the local store, and the
// translation that Qt applies to every C++ and QML text. Arabic also turns the layout right to left.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/scene/component.h"

#include <QTranslator>

namespace orb {

namespace settingsenums {
Q_NAMESPACE
enum class LanguagesEnum { English = 0, Arabic = 1, Spanish = 2 };
Q_ENUM_NS(LanguagesEnum)
} // namespace settingsenums
using settingsenums::LanguagesEnum;

class LanguageManager : public Component {
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ currentLanguageName NOTIFY languageChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
public:
    ~LanguageManager() override;
    static LanguageManager* Instance();

    // Applies the stored language, or English (stored as such) on a first start. This happens as the scene is
    // built, before the components made after it write any text.
    void awake() override;

    // Makes LangName ("English", "Spanish", "Arabic") current and stores it; a name the game has no
    // translation for changes nothing. languageChanged is raised only when the language really changed.
    Q_INVOKABLE void SetLanguage(const QString& LangName);
    LanguagesEnum GetCurrentLanguage() const { return current_; }
    QString currentLanguageName() const;
    bool rightToLeft() const { return current_ == LanguagesEnum::Arabic; }

    // The languages a player can choose, by their stored names, and the code of a name ("en", "es", "ar").
    static QStringList languageNames();
    static QString codeOf(LanguagesEnum language);
    // "en" / "es" / "ar" → the stored name; empty for any other code.
    static QString nameOfCode(const QString& code);

signals:
    void languageChanged();

private:
    bool install(LanguagesEnum language);

    LanguagesEnum current_ = LanguagesEnum::English;
    std::unique_ptr<QTranslator> translator_;
};

} // namespace orb
