// The settings panel, the interface language and the feedback form.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QXmlStreamReader>
#include <QGuiApplication>
#include <QSignalSpy>

#include "settings/languagemanager.h"
#include "settings/settingsmanager.h"
#include "settingsfixture.h"

using namespace orb;
using settingstest::stepUntil;

namespace {

class SettingsPanel : public settingstest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        email = scene.addNode(QStringLiteral("API"))->add<APIEmailController>();
        // Nothing listens there: the send fails at the network level.
        email->UseLocalURL = true;
        email->LocalURLEmail = QStringLiteral("http://127.0.0.1:1/api/email");
        settings = scene.addNode(QStringLiteral("Settings"))->add<SettingsManager>();
        settings->uiController = ui;
        settings->emailController = email;
        QObject::connect(email, &APIEmailController::outcomeToShow, ui, &UIController::InstantiateDialogPopUp);
        settings->app = {QStringLiteral("Orbitune"), QStringLiteral("1.4"), QStringLiteral("help+me@orbitune.example")};
    }

    APIEmailController* email = nullptr;
    // Stays null in the tests that use this fixture directly; addLanguageManager in the derived
    // fixture fills it.
    LanguageManager* language = nullptr;
    SettingsManager* settings = nullptr;
};

TEST_F(SettingsPanel, AGuestsSubjectHasNoAccountParts)
{
    scene.startAll();
    EXPECT_EQ(settings->GenerateSubject(QStringLiteral("me@example.org")),
              QStringLiteral("Orbitune [ANDROID][1.4][me@example.org]"));
    // An empty address keeps its pair of brackets, so a guest's subject has three bracketed parts
    // either way.
    EXPECT_EQ(settings->GenerateSubject({}), QStringLiteral("Orbitune [ANDROID][1.4][]"));
}

TEST_F(SettingsPanel, TheMailLinkEncodesEachPartOnItsOwn)
{
    // Left as they are, & and ? would act as separators of the link, and the subject would end
    // after "Orbi". Encoded, they become %26 and %3F, and the & before body stays the one real
    // separator.
    settings->app.productName = QStringLiteral("Orbi&tune?");
    scene.startAll();
    EXPECT_EQ(settings->mailLink(),
              QStringLiteral("mailto:help%2Bme@orbitune.example?subject=Orbi%26tune%3F%20%5BANDROID%5D%5B1.4%5D%5B%5D"
                             "&body=We%27d%20like%20to%20hear%20your%20game%20experience%20and%20suggestions.%0A%0A"));
}

TEST_F(SettingsPanel, NotificationsSwitchedOnScheduleBothEvenWhenTheSpinIsReady)
{
    struct Call {
        QString channel;
        double minutes;
    };
    QList<Call> scheduled;
    QStringList cancelled;
    // The negative value has to reach the schedule hook unchanged. Dropping or clamping it would
    // lose the reminder for a spin that is already waiting.
    settings->hooks.minutesToFreeSpin = [] { return -42.0; }; // the free spin was ready 42 minutes ago
    settings->hooks.minutesToDailyBonus = [] { return 300.0; };
    // The hooks hold the local lists by reference, and settings outlives those lists, so they may
    // run only while the test body does.
    settings->hooks.schedule = [&](const QString& channel, const QString&, const QString&, double minutes) {
        scheduled.append({channel, minutes});
    };
    settings->hooks.cancel = [&](const QString& channel) { cancelled << channel; };
    // The stored 0 must be in place before InitSettings, which fills the switch from it.
    data->setIsSendPushMessageFreeSpin(0);
    scene.startAll();
    settings->InitSettings();
    EXPECT_FALSE(settings->notificationsOn());
    EXPECT_TRUE(scheduled.isEmpty()) << "filling the panel must not run the switch's handler";

    settings->PushMessageToggleChanged(true);
    EXPECT_EQ(data->IsSendPushMessageFreeSpin(), 1);
    // Switching on cancels both channels as well as scheduling them. The two lists are separate,
    // so this fixes the order inside each list but not that a cancel comes before its schedule.
    EXPECT_EQ(cancelled, QStringList({"FreeFortuneWheelReady", "DailyChallengeBonusReady"}));
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled[0].channel, "FreeFortuneWheelReady");
    EXPECT_EQ(scheduled[0].minutes, -42.0);
    EXPECT_EQ(scheduled[1].channel, "DailyChallengeBonusReady");
    EXPECT_EQ(scheduled[1].minutes, 300.0);

    // Emptied so that the counts below belong to switching off alone: two cancels and no new
    // schedule.
    scheduled.clear();
    cancelled.clear();
    settings->PushMessageToggleChanged(false);
    EXPECT_EQ(data->IsSendPushMessageFreeSpin(), 0);
    EXPECT_EQ(cancelled.size(), 2);
    EXPECT_TRUE(scheduled.isEmpty());
}

TEST_F(SettingsPanel, RateUsRowAndSignOutFollowLevelAndSignIn)
{
    // The 3 is a limit that the level has to exceed: at level 3 the row stays hidden, at level 4
    // it shows.
    settings->configure(SettingsManagerSettings{3});
    scene.startAll();
    data->setUserLevel(3);
    settings->InitSettings();
    EXPECT_FALSE(settings->rankUsVisible());
    EXPECT_FALSE(settings->signOutVisible());
    EXPECT_EQ(settings->versionText(), "1.4");
    data->setUserLevel(4);
    // The panel is filled again after the level changes, since the row's visibility is checked as
    // InitSettings leaves it.
    settings->InitSettings();
    EXPECT_TRUE(settings->rankUsVisible());
}

TEST_F(SettingsPanel, AnEmptyMessageIsNotSent)
{
    scene.startAll();
    // Spaces and a line break alone count as empty. The click then ends in one alert, and sending
    // stays enabled because no request was begun.
    settings->inputMessage = QStringLiteral("  \n ");
    settings->OnClick_SendEmail();
    EXPECT_TRUE(settings->sendEnabled());
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().first()->rawText(), "Message is empty.");
    EXPECT_EQ(ui->dialogs().first()->type(), EnumDialogMessageType::Alert);
}

TEST_F(SettingsPanel, ANetworkFailureReportsItReenablesSendAndClosesTheFormOnce)
{
    scene.startAll();
    // Opening both panels gives the later check something to tell apart: closing the form must
    // remove ContactPanel and leave SettingsPanel under it.
    settings->OnClick_OpenSettings();
    settings->OnClick_OpenContact();
    ASSERT_EQ(ui->openSubMenuNames(), QStringList({"SettingsPanel", "ContactPanel"}));
    settings->inputEmail = QStringLiteral("me@example.org");
    settings->inputMessage = QStringLiteral("Great game");
    settings->OnClick_SendEmail();
    EXPECT_FALSE(settings->sendEnabled());
    settings->OnClick_SendEmail(); // a second tap while sending sends nothing more
    // The network error arrives through the event loop some time after the click, so the test
    // steps until the button is enabled again instead of checking at once.
    ASSERT_TRUE(stepUntil([&] { return settings->sendEnabled(); }));
    ASSERT_FALSE(ui->dialogs().isEmpty());
    // Only the fixed first line is compared, because the text after the line break depends on the
    // network error.
    EXPECT_TRUE(ui->dialogs().last()->rawText().startsWith("<color=#000000>Failed sending message</color>\r\n"));
    EXPECT_EQ(ui->dialogs().last()->type(), EnumDialogMessageType::Alert);
    EXPECT_EQ(settings->inputMessage, "Great game") << "a failed send keeps the message";
    // The form is given two seconds of game time to close. A single SettingsPanel entry then shows
    // that one panel was closed, not two.
    GameLoop::instance().advance(2.0);
    EXPECT_EQ(ui->openSubMenuNames(), QStringList({"SettingsPanel"}));
}

// The language manager applies the stored choice as it is made: each test stores one first.
class Language : public SettingsPanel {
protected:
    void addLanguageManager() { language = scene.addNode(QStringLiteral("Language"))->add<LanguageManager>(); }
};

TEST_F(Language, AFirstStartStoresEnglish)
{
    addLanguageManager();
    // The spy sees signals from this point on, so it covers startAll but not the making of the
    // manager. Falling back to English must not be announced as a change.
    QSignalSpy changed(language, &LanguageManager::languageChanged);
    scene.startAll();
    EXPECT_EQ(data->SelectedLanguage(), "English");
    EXPECT_EQ(language->GetCurrentLanguage(), LanguagesEnum::English);
    EXPECT_FALSE(language->rightToLeft());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(Language, AStoredLanguageIsAppliedAndOnlyARealChangeIsAnnounced)
{
    data->setSelectedLanguage(QStringLiteral("Spanish"));
    addLanguageManager();
    scene.startAll();
    EXPECT_EQ(language->GetCurrentLanguage(), LanguagesEnum::Spanish);
    // Looking the text up through the application shows that the Spanish translation is really in
    // use, not merely that the name was stored.
    EXPECT_EQ(QCoreApplication::translate("orb::SettingsManager", "Message is empty."), "El mensaje está vacío.");

    QSignalSpy changed(language, &LanguageManager::languageChanged);
    language->SetLanguage(QStringLiteral("Spanish"));
    EXPECT_EQ(changed.count(), 0);
    // This change goes in through the settings panel instead of the manager. It must still reach
    // the manager, the stored name and the application's layout direction, with one signal in
    // total.
    settings->OnClick_Language(QStringLiteral("Arabic"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(language->rightToLeft());
    EXPECT_EQ(data->SelectedLanguage(), "Arabic");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // Translations and layout direction belong to the application, not to the scene, so going back
    // to English has to undo both.
    language->SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(QCoreApplication::translate("orb::SettingsManager", "Message is empty."), "Message is empty.");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(Language, AnUnknownLanguageChangesNothing)
{
    data->setSelectedLanguage(QStringLiteral("Spanish"));
    addLanguageManager();
    scene.startAll();
    QSignalSpy changed(language, &LanguageManager::languageChanged);
    // Near misses are refused along with nonsense: an empty name, a lower-case name with a
    // trailing space, a number and a language code. Starting from Spanish makes a silent fall back
    // to English show up.
    for (const char* name : {"Klingon", "", "spanish ", "0", "es"})
        language->SetLanguage(QString::fromLatin1(name));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(language->GetCurrentLanguage(), LanguagesEnum::Spanish);
    EXPECT_EQ(data->SelectedLanguage(), "Spanish");
}

TEST_F(Language, AStoredNameThatIsNoLanguageLeavesEnglish)
{
    // A bad stored name must not stop the start. The check covers the language in use, not what is
    // left in the store.
    data->setSelectedLanguage(QStringLiteral("Klingon"));
    addLanguageManager();
    scene.startAll();
    EXPECT_EQ(language->GetCurrentLanguage(), LanguagesEnum::English);
}

} // namespace

namespace {

// Every text gathered from the game has a finished Spanish and Arabic translation, and every player text of
// the scene settings is among them, so no screen falls back to English.
QHash<QString, QStringList> translatedTexts(const QString& code, QStringList* unfinished)
{
    // Reads the translation source from the source tree, so the unfinished marks can still be
    // seen.
    QFile file(QStringLiteral(ORBITUNE_SOURCE_DIR "/translations/orbitune_") + code + QStringLiteral(".ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QHash<QString, QStringList> byContext;
    QString context, source;
    // A context's name comes before its messages and a source before its translation. The loop
    // therefore remembers the last name and source, and completes an entry when it meets a
    // translation.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first, because readElementText moves the reader on to
            // the end of the element.
            const bool open = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            // Plural translations keep their text in child elements, which the default mode would
            // report as an error.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (open || text.trimmed().isEmpty())
                unfinished->append(context + QStringLiteral(": ") + source);
            // Unfinished texts are added here too. This map tells whether a text was gathered at
            // all, and the other list tells whether it was translated.
            byContext[context].append(source);
        }
    }
    // A parse error also ends the loop, so a broken file would otherwise look like a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return byContext;
}

TEST(Translations, EveryTextIsTranslatedInSpanishAndArabic)
{
    const Settings& settings = Settings::instance();
    QStringList sceneTexts;
    // These settings hold lists of texts, so their elements are gathered one by one; the paths in
    // the next loop hold a single text each.
    for (const char* path : {"UIController.LoadingsTips", "GamePlayScreen.PositiveCorrectAnswers",
                             "GamePlayScreen.NagativeAnswers"})
        for (const QJsonValue& v : settings.value(QLatin1String(path)).toArray())
            sceneTexts << v.toString();
    for (const char* path : {"LeaderBoardScreen.TextReadFailed", "LeaderBoardScreen.TextProfileReadFailed",
                             "LeaderBoardXPManager.Title", "LeaderBoardManager.Title", "DailyTournamentManager.Title",
                             "UIUserProfile.TextNoChallenges", "HouseAdNetwork.Text"})
        sceneTexts << settings.value(QLatin1String(path)).toString();
    for (const char* code : {"es", "ar"}) {
        SCOPED_TRACE(code);
        QStringList unfinished;
        const QHash<QString, QStringList> texts = translatedTexts(QLatin1String(code), &unfinished);
        // The size counts contexts, not texts. It catches a file that parses well but yields next
        // to nothing.
        EXPECT_GT(texts.size(), 10);
        EXPECT_TRUE(unfinished.isEmpty()) << unfinished.join(QStringLiteral("\n")).toStdString();
        // A missing SceneText context gives an empty list, so each text is then reported by name.
        for (const QString& text : sceneTexts)
            EXPECT_TRUE(texts.value(QStringLiteral("SceneText")).contains(text)) << text.toStdString();
    }
}

} // namespace
