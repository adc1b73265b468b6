#pragma once
// The gameplay screen as the game controller drives it: the question, four answer buttons, the clock, the
// progress bar with one cell per question, lives, round label, score, licence badges, the power-up buttons
// and floating pop-ups. It holds no game state beyond what is shown; QML draws these objects as they are.
#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/gamemodel.h"

namespace orb {

// One button, cell, badge or pop-up: plain shown values that tweens may move.
class ScreenItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool clickable READ clickable NOTIFY changed)
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    Q_PROPERTY(bool hasHeart READ hasHeart NOTIFY changed)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY changed)
    Q_PROPERTY(double scaleX READ scaleX WRITE setScaleX NOTIFY changed)
    Q_PROPERTY(double scaleY READ scaleY WRITE setScaleY NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY changed)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY changed)
    Q_PROPERTY(double fillAmount READ fillAmount WRITE setFillAmount NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
public:
    using QObject::QObject;
    QString text() const { return text_; }
    // Text, visible, clickable, selected, hasHeart, index and icon have no WRITE accessor, so QML
    // can only read them and their setters serve C++ callers. The colours, scales, opacity, y and
    // fillAmount can also be written by property name, which a property animation needs.
    void setText(const QString& t) { set(text_, t); }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { set(color_, c); }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& c) { set(textColor_, c); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { set(visible_, v); }
    bool clickable() const { return clickable_; }
    void setClickable(bool v) { set(clickable_, v); }
    bool selected() const { return selected_; }
    void setSelected(bool v) { set(selected_, v); }
    bool hasHeart() const { return hasHeart_; }
    void setHasHeart(bool v) { set(hasHeart_, v); }
    double scale() const { return scale_; }
    void setScale(double v) { set(scale_, v); }
    double scaleX() const { return scaleX_; }
    void setScaleX(double v) { set(scaleX_, v); }
    double scaleY() const { return scaleY_; }
    void setScaleY(double v) { set(scaleY_, v); }
    double opacity() const { return opacity_; }
    void setOpacity(double v) { set(opacity_, v); }
    double y() const { return y_; }
    void setY(double v) { set(y_, v); }
    double fillAmount() const { return fill_; }
    // Stored as given, like the other numbers here: no setter clamps, so a caller that wants a
    // fraction from 0 to 1 has to keep to that range itself.
    void setFillAmount(double v) { set(fill_, v); }
    QString icon() const { return icon_; }
    void setIcon(const QString& v) { set(icon_, v); }
    int index() const { return index_; }
    void setIndex(int v) { set(index_, v); }

signals:
    // The one notifier for all properties of the item. Changing any of them makes QML read again
    // each binding on this item, so a tween on opacity also re-evaluates the bindings on text and
    // colour.
    void changed();

private:
    // Writes and signals only on a real change, which keeps repeated calls cheap and lets a
    // binding that writes back its own value come to rest. On a new item setOpacity(1) returns at
    // the comparison, while setOpacity(0.5) stores 0.5 and then emits. The store has to come
    // before the signal, because listeners read the getter while it is being emitted. Doubles are
    // compared exactly, so even a tiny tween step counts as a change.
    template <class T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    QString text_, icon_;
    QColor color_{Qt::white}, textColor_{Qt::white};
    // A new item is shown and accepts clicks until told otherwise, so anything that should start
    // hidden or locked needs an explicit call.
    bool visible_ = true, clickable_ = true, selected_ = false, hasHeart_ = false;
    // The overall scale and the two axis scales are independent values: setting scale_ leaves
    // scaleX_ and scaleY_ as they were, and combining them is up to whoever draws the item.
    double scale_ = 1, scaleX_ = 1, scaleY_ = 1, opacity_ = 1, y_ = 0, fill_ = 1;
    int index_ = 0;
};

// A copyable value rather than a QObject. The gadget properties make each field reachable by its
// name through the meta-object system, so renaming a property also changes the name under which
// settings data must supply it.
struct GamePlayScreenSettings {
    Q_GADGET
    Q_PROPERTY(int SecondsToStartTimeSound MEMBER SecondsToStartTimeSound)
    Q_PROPERTY(bool IsToShowGamePlayScore MEMBER IsToShowGamePlayScore)
    Q_PROPERTY(QStringList PositiveCorrectAnswers MEMBER PositiveCorrectAnswers)
    Q_PROPERTY(QStringList NagativeAnswers MEMBER NagativeAnswers)
    Q_PROPERTY(QStringList LicensesImages MEMBER LicensesImages)
    Q_PROPERTY(int ProgressCells MEMBER ProgressCells)
public:
    int SecondsToStartTimeSound = 5;
    bool IsToShowGamePlayScore = true;
    QStringList PositiveCorrectAnswers;
    QStringList NagativeAnswers;
    QStringList LicensesImages; // badge pictures; badge k is shown for licence number k + 1
    int ProgressCells = 10;
};

class GamePlayScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString questionText READ questionText NOTIFY questionChanged)
    Q_PROPERTY(QList<QObject*> answers READ answerObjects CONSTANT)
    Q_PROPERTY(bool answersClickable READ answersClickable NOTIFY groupsChanged)
    Q_PROPERTY(QList<QObject*> powerUps READ powerUpObjects CONSTANT)
    Q_PROPERTY(bool powerUpsClickable READ powerUpsClickable NOTIFY groupsChanged)
    Q_PROPERTY(QList<QObject*> progressCells READ cellObjects CONSTANT)
    Q_PROPERTY(QList<QObject*> licences READ licenceObjects CONSTANT)
    Q_PROPERTY(QList<QObject*> popups READ popupObjects NOTIFY popupsChanged)
    Q_PROPERTY(orb::ScreenItem* timerText READ timerText CONSTANT)
    Q_PROPERTY(orb::ScreenItem* timerLine READ timerLine CONSTANT)
    Q_PROPERTY(orb::ScreenItem* roundText READ roundText CONSTANT)
    Q_PROPERTY(orb::ScreenItem* scoreText READ scoreText CONSTANT)
    Q_PROPERTY(orb::ScreenItem* lifeText READ lifeText CONSTANT)
    Q_PROPERTY(orb::ScreenItem* lifeHeart READ lifeHeart CONSTANT)
    Q_PROPERTY(orb::ScreenItem* youTubeImage READ youTubeImage CONSTANT)
    Q_PROPERTY(orb::ScreenItem* flyingHeart READ flyingHeart CONSTANT)
    // The rules of a round that is not the game's own (a duel: no lives, no power-ups); empty for the game's own.
    Q_PROPERTY(QString rulesNote READ rulesNote NOTIFY rulesChanged)
public:
    // Defined once in a source file, so static initialisers in other files should not count on
    // these colours being set yet.
    static const QColor kGreen, kRed, kYellow, kGrey, kPureGreen, kPureRed;

    explicit GamePlayScreen(QObject* parent = nullptr);
    ~GamePlayScreen() override;
    void configure(const GamePlayScreenSettings& s);
    // Refers to the screen's own copy, so a caller that keeps the reference needs the screen to
    // stay alive.
    const GamePlayScreenSettings& settings() const { return settings_; }

    // Question and answers.
    void UpdateQuestionText(const QString& text);
    void UpdateAnswersText(const QStringList& answers);
    void ClearAnswerButtons();
    void ClearAllQuestionsAndButtons();
    void EnableDisableAnswerButtons(bool value);
    void UpdateAnswerButtonColorAndSubmitNotification(int right, int chosen, int score);
    void SelectCorrectAnawer(int right);
    void RemoveTwoWrongAnswers(int right, int toDisable);

    // Clock.
    void UpdateTimer(float seconds);
    void SetProgressTimer(float fraction);
    void SetTimerVisible(bool visible);
    void PulseTimer();

    // Round, score, lives.
    void UpdateRoundText(int n, const QString& word);
    void AddScore(int questionScore, int currentScore);
    void ResetScoreText();
    void UpdateProgressBar(int cell, int total, bool right);
    void ClearProgressBar();
    int PlaceRandomLifeInProgressBar();
    void AddLifes(int n, int cell, int current);
    void DestoryLife(int current);
    void ResetTopLifeText();
    int lifeCount() const;

    // Licence badges, the link to the video, floating pop-ups.
    void ShowHideVideoLicenceImage(quint8 k);
    void ShowYouTubeImage(bool visible);
    void TimeOutNotification();
    void ExecuteFloatingPopUp(const QString& text, const QColor& color, int score);

    // Power-up buttons: 0 skip forward, 1 50:50, 2 reveal, 3 more time.
    void UpdateSpecificPowerUp(const PowerUpsAddon& counts, int n);
    void SetAllPowersUpsWithVisualValues(CurrentGameStat& stat);
    void HandlePowerUpDisplay(int n);
    void DisableEnableSpecificPowerUp(int n, bool value);
    void EnableDisabledPowerUpPanel(bool value);
    void EnableAllPowerUps();
    static int powerUpCount(const PowerUpsAddon& counts, int n);
    void SetRulesNote(const QString& text);
    QString rulesNote() const { return rulesNote_; }

    QString questionText() const { return questionText_; }
    // The typed lists are for C++ callers. Each call returns a copy of the list holding the same
    // item pointers: editing the list leaves the screen alone, while editing an item shows at
    // once.
    QList<ScreenItem*> answers() const { return answers_; }
    QList<ScreenItem*> powerUps() const { return powerUps_; }
    QList<ScreenItem*> progressCells() const { return cells_; }
    QList<ScreenItem*> licences() const { return licences_; }
    QList<ScreenItem*> popups() const { return popups_; }
    // The group switch is stored apart from the clickable flag of each item and reaches QML as a
    // separate property. One signal, groupsChanged, covers both the answer group and the power-up
    // group.
    bool answersClickable() const { return answersClickable_; }
    bool powerUpsClickable() const { return powerUpsClickable_; }
    ScreenItem* timerText() const { return timerText_; }
    ScreenItem* timerLine() const { return timerLine_; }
    ScreenItem* roundText() const { return roundText_; }
    ScreenItem* scoreText() const { return scoreText_; }
    ScreenItem* lifeText() const { return lifeText_; }
    ScreenItem* lifeHeart() const { return lifeHeart_; }
    ScreenItem* youTubeImage() const { return youTubeImage_; }
    ScreenItem* flyingHeart() const { return flyingHeart_; }

signals:
    void questionChanged();
    void groupsChanged();
    void popupsChanged();
    void rulesChanged();

private:
    // A list of ScreenItem pointers does not convert to a list of QObject pointers, although each
    // element does, so a new list is built for QML. It is a snapshot: later additions to the
    // source list do not appear in it.
    static QList<QObject*> objects(const QList<ScreenItem*>& items);
    QList<QObject*> answerObjects() const { return objects(answers_); }
    QList<QObject*> powerUpObjects() const { return objects(powerUps_); }
    QList<QObject*> cellObjects() const { return objects(cells_); }
    QList<QObject*> licenceObjects() const { return objects(licences_); }
    QList<QObject*> popupObjects() const { return objects(popups_); }
    void resetAnswer(ScreenItem* a);
    QString randomOf(const QStringList& list) const;

    GamePlayScreenSettings settings_;
    QString questionText_;
    QString rulesNote_;
    QList<ScreenItem*> answers_, powerUps_, cells_, licences_, popups_;
    bool answersClickable_ = false, powerUpsClickable_ = false;
    // These pointers have no default value, so the constructor must set every one before a getter
    // or QML reads it.
    ScreenItem *timerText_, *timerLine_, *roundText_, *scoreText_, *lifeText_, *lifeHeart_, *youTubeImage_,
        *flyingHeart_;
    // Starts at -1, which lies outside the quint8 range of licence numbers and so equals none of
    // them.
    int lastLicenseID_ = -1;
    double lastColorChangeTime_ = 0;
};

} // namespace orb
