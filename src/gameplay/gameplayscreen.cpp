#include "gameplay/gameplayscreen.h"
#include "core/scenetext.h"


#include "engine/base/random.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"
#include "engine/time/tween.h"

namespace orb {

const QColor GamePlayScreen::kGreen{0x2e, 0xcc, 0x71};
const QColor GamePlayScreen::kRed{0xe7, 0x4c, 0x3c};
const QColor GamePlayScreen::kYellow{0xff, 0xd2, 0x3f};
const QColor GamePlayScreen::kGrey{0x80, 0x80, 0x80};
// ExecuteFloatingPopUp compares its colour with this and kPureRed to pick the face, so a popup in
// another shade gets none.
const QColor GamePlayScreen::kPureGreen{0, 255, 0};
const QColor GamePlayScreen::kPureRed{255, 0, 0};

namespace {
const QColor kAnswerImage{0x3b, 0x1a, 0x78};
const QColor kAnswerText{Qt::white};
const QString kBlinkId = QStringLiteral("correct_answer_blink");
} // namespace

GamePlayScreen::GamePlayScreen(QObject* parent)
    : QObject(parent),
      timerText_(new ScreenItem(this)),
      timerLine_(new ScreenItem(this)),
      roundText_(new ScreenItem(this)),
      scoreText_(new ScreenItem(this)),
      lifeText_(new ScreenItem(this)),
      lifeHeart_(new ScreenItem(this)),
      youTubeImage_(new ScreenItem(this)),
      flyingHeart_(new ScreenItem(this))
{
    for (int i = 0; i < 4; ++i) {
        auto* a = new ScreenItem(this);
        resetAnswer(a);
        answers_.append(a);
        auto* p = new ScreenItem(this);
        powerUps_.append(p);
    }
    lifeText_->setText(QStringLiteral("0"));
    scoreText_->setText(QStringLiteral("0"));
    youTubeImage_->setVisible(false);
    flyingHeart_->setVisible(false);
    // Builds the cells and badges from the default settings, so the progress bar methods have
    // cells to work on before a caller configures the screen.
    configure(settings_);
}

GamePlayScreen::~GamePlayScreen()
{
    // The children are deleted by the QObject base destructor after this body, so their tweens
    // must stop first. Some completion callbacks also use this object.
    for (QObject* o : children())
        tweens::killTarget(o);
}

void GamePlayScreen::configure(const GamePlayScreenSettings& s)
{
    settings_ = s;
    qDeleteAll(cells_);
    cells_.clear();
    // At least nine cells, because PlaceRandomLifeInProgressBar indexes up to cell 8 without a
    // check of its own.
    for (int i = 0; i < std::max(9, s.ProgressCells); ++i) {
        auto* c = new ScreenItem(this);
        c->setVisible(false);
        cells_.append(c);
    }
    qDeleteAll(licences_);
    licences_.clear();
    for (const QString& picture : s.LicensesImages) {
        auto* b = new ScreenItem(this);
        b->setText(picture);
        b->setVisible(false);
        licences_.append(b);
    }
}

QList<QObject*> GamePlayScreen::objects(const QList<ScreenItem*>& items)
{
    QList<QObject*> out;
    for (ScreenItem* i : items)
        out.append(i);
    return out;
}

QString GamePlayScreen::randomOf(const QStringList& list) const
{
    return list.isEmpty() ? QString() : list.at(random::generator().bounded(int(list.size())));
}

void GamePlayScreen::resetAnswer(ScreenItem* a)
{
    // Tweens go first: a blink or fade to grey still running would write over the colours set
    // below.
    tweens::killTarget(a);
    a->setText(QString());
    a->setColor(kAnswerImage);
    a->setTextColor(kAnswerText);
    a->setSelected(false);
    a->setClickable(true);
}

void GamePlayScreen::UpdateQuestionText(const QString& text)
{
    // Question texts come from the web service: they are shown as they are, never as markup.
    questionText_ = escapeText(text);
    emit questionChanged();
}

void GamePlayScreen::UpdateAnswersText(const QStringList& answers)
{
    // With two answers for four buttons, the last two would otherwise keep the previous question's
    // text.
    if (answers.size() < answers_.size())
        ClearAnswerButtons();
    for (int i = 0; i < answers.size() && i < answers_.size(); ++i) {
        ScreenItem* a = answers_[i];
        resetAnswer(a);
        a->setText(escapeText(answers[i]));
    }
}

void GamePlayScreen::ClearAnswerButtons()
{
    for (ScreenItem* a : answers_)
        resetAnswer(a);
}

void GamePlayScreen::ClearAllQuestionsAndButtons()
{
    ClearAnswerButtons();
    UpdateQuestionText(QString());
}

void GamePlayScreen::EnableDisableAnswerButtons(bool value)
{
    // This switches the group and leaves each answer's own clickable as it is, so an answer
    // disabled by RemoveTwoWrongAnswers is not enabled again here.
    answersClickable_ = value;
    emit groupsChanged();
}

void GamePlayScreen::UpdateAnswerButtonColorAndSubmitNotification(int right, int chosen, int score)
{
    // Numbers outside the buttons are ignored, which covers a chosen answer of 0. With right 3 and
    // chosen 0, only the third button is coloured, and the popup is the negative one.
    auto mark = [this](int n, const QColor& c) {
        if (n < 1 || n > answers_.size())
            return;
        // Stops a blink or fade on this button, which would otherwise go on changing the colour
        // set next.
        tweens::killTarget(answers_[n - 1]);
        answers_[n - 1]->setColor(c);
        answers_[n - 1]->setSelected(true);
    };
    if (right == chosen) {
        mark(chosen, kGreen);
        ExecuteFloatingPopUp(sceneText(randomOf(settings_.PositiveCorrectAnswers)), kPureGreen, score);
    } else {
        mark(chosen, kRed);
        mark(right, kGreen);
        ExecuteFloatingPopUp(sceneText(randomOf(settings_.NagativeAnswers)), kPureRed, 0);
    }
}

void GamePlayScreen::SelectCorrectAnawer(int right)
{
    if (right < 1 || right > answers_.size())
        return;
    // Eight half-second legs there and back with a flashing ease: a blink the player cannot miss.
    tweens::color(answers_[right - 1], kGreen, 0.5).ease(Ease::Flash).loops(8, Loop::PingPong).id(kBlinkId);
}

void GamePlayScreen::RemoveTwoWrongAnswers(int right, int toDisable)
{
    if (toDisable <= 0 || toDisable > 3) {
        log::error(QStringLiteral("The number of answers to disable is out of range: %1").arg(toDisable));
        return; // nothing sensible to grey out, and the draw below would never end for k <= 0
    }
    QRandomGenerator& rng = random::generator();
    int previous = -1;
    for (int i = 0; i < toDisable; ++i) {
        int index;
        // Redraws when the index hits the right answer or the one just taken. With right = 2,
        // index 1 is refused.
        do
            index = rng.bounded(int(answers_.size()));
        while (index == right - 1 || index == previous);
        previous = index;
        ScreenItem* a = answers_[index];
        a->setClickable(false);
        tweens::color(a, kGrey, 0.5);
        tweens::to(a, "textColor", kGrey, 0.5);
    }
}

void GamePlayScreen::UpdateTimer(float seconds)
{
    // In the last seconds the text is toggled at most once per quarter second of loop time,
    // however often this is called.
    if (seconds <= settings_.SecondsToStartTimeSound) {
        const double now = GameLoop::instance().time();
        if (now - lastColorChangeTime_ >= 0.25) {
            lastColorChangeTime_ = now;
            timerText_->setVisible(!timerText_->visible());
        }
    } else {
        timerText_->setVisible(true); // more time may lift the clock out of its last seconds mid-blink
    }
    // The fraction is cut off, so 75.9 shows as 01:15 and 0.9 as 00:00.
    const int whole = int(seconds);
    timerText_->setText(QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0')));
}

void GamePlayScreen::SetProgressTimer(float fraction) { timerLine_->setFillAmount(fraction); }

void GamePlayScreen::SetTimerVisible(bool visible) { timerText_->setVisible(visible); }

void GamePlayScreen::PulseTimer()
{
    // Restarting from scale 1 keeps a pulse that interrupts another from taking a half-stretched
    // line as its starting size. The even number of legs brings the line back to that size.
    tweens::killTarget(timerLine_);
    timerLine_->setScaleX(1.0);
    timerLine_->setScaleY(1.0);
    tweens::to(timerLine_, "scaleX", 1.1, 0.2).loops(4, Loop::PingPong);
    tweens::to(timerLine_, "scaleY", 1.2, 0.2).loops(4, Loop::PingPong);
}

void GamePlayScreen::UpdateRoundText(int n, const QString& word)
{
    roundText_->setText(word + QLatin1Char(' ') + QString::number(n));
    // Same reset as in PulseTimer: the two legs return to the scale they start from, so it must be
    // 1.
    tweens::killTarget(roundText_);
    roundText_->setScale(1.0);
    tweens::scale(roundText_, 1.25, 0.5).delay(0.8).ease(Ease::OutBack).loops(2, Loop::PingPong);
}

void GamePlayScreen::AddScore(int questionScore, int currentScore)
{
    // currentScore is the total without this question: 50 and 200 show 250. A question worth
    // nothing leaves the label alone.
    if (!settings_.IsToShowGamePlayScore || questionScore < 1)
        return;
    scoreText_->setText(QString::number(questionScore + currentScore));
}

void GamePlayScreen::ResetScoreText() { scoreText_->setText(QStringLiteral("0")); }

void GamePlayScreen::UpdateProgressBar(int cell, int total, bool right)
{
    Q_UNUSED(total);
    log::info(QStringLiteral("Progress bar at question %1").arg(cell));
    if (cell < 0 || cell >= cells_.size())
        return;
    ScreenItem* c = cells_[cell];
    // The cell grows from nothing, so the scale is zeroed before it becomes visible.
    c->setScale(0.0);
    c->setColor(right ? kGreen : kRed);
    c->setVisible(true);
    tweens::scale(c, 1.0, 0.5).ease(Ease::InOutBack);
}

void GamePlayScreen::SetRulesNote(const QString& text)
{
    if (rulesNote_ == text)
        return;
    rulesNote_ = text;
    emit rulesChanged();
}

void GamePlayScreen::ClearProgressBar()
{
    for (ScreenItem* c : cells_) {
        // A cell still growing would otherwise go on changing its scale after the reset.
        tweens::killTarget(c);
        c->setHasHeart(false);
        c->setColor(Qt::white);
        c->setScale(1.0);
        c->setVisible(false);
    }
}

int GamePlayScreen::PlaceRandomLifeInProgressBar()
{
    // The upper bound is exclusive, so the cell is 5 to 8. The result is never 0, which AddLifes
    // takes as no cell.
    const int cell = random::generator().bounded(5, 9);
    cells_[cell]->setHasHeart(true);
    return cell;
}

// The label is the only count used here, so changes to its text must stay plain numbers.
int GamePlayScreen::lifeCount() const { return lifeText_->text().toInt(); }

void GamePlayScreen::AddLifes(int n, int cell, int current)
{
    // The number rises at once, before the heart arrives. Cell 0 or one out of range adds the
    // lives without a flight.
    lifeText_->setText(QString::number(lifeCount() + n));
    if (cell > 0 && cell < cells_.size()) {
        log::info(QStringLiteral("Lives: %1").arg(current));
        cells_[cell]->setHasHeart(false);
        // The heart flies from its cell (progress 0) to the counter (progress 1).
        flyingHeart_->setIndex(cell);
        flyingHeart_->setFillAmount(0.0);
        flyingHeart_->setVisible(true);
        tweens::fill(flyingHeart_, 1.0, 2.0).onComplete([this] { flyingHeart_->setVisible(false); });
    }
}

void GamePlayScreen::DestoryLife(int current)
{
    // Zero is accepted, so losing the last life is still animated.
    if (current < 0) {
        log::warning(QStringLiteral("No lives left to remove: %1").arg(current));
        return;
    }
    tweens::killTarget(lifeHeart_, true);
    // The number drops only when the pulse completes; until then lifeCount() still gives the old
    // value.
    tweens::scale(lifeHeart_, 1.25, 0.25).delay(0.125).loops(2, Loop::PingPong).onComplete([this] {
        lifeText_->setText(QString::number(lifeCount() - 1));
    });
}

void GamePlayScreen::ResetTopLifeText() { lifeText_->setText(QStringLiteral("0")); }

void GamePlayScreen::ShowHideVideoLicenceImage(quint8 k)
{
    // One badge at a time: the clip's badge replaces the one of the clip before it.
    if (lastLicenseID_ >= 0 && lastLicenseID_ < licences_.size())
        licences_[lastLicenseID_]->setVisible(false);
    // k counts from 1, so 2 shows licences_[1]. With 0 the earlier badge is hidden and none
    // replaces it.
    if (k >= 1 && k - 1 < licences_.size()) {
        licences_[k - 1]->setVisible(true);
        lastLicenseID_ = k - 1;
    }
}

void GamePlayScreen::ShowYouTubeImage(bool visible) { youTubeImage_->setVisible(visible); }

void GamePlayScreen::TimeOutNotification() { ExecuteFloatingPopUp(tr("TIME OUT"), kYellow, 0); }

void GamePlayScreen::ExecuteFloatingPopUp(const QString& text, const QColor& color, int score)
{
    auto* p = new ScreenItem(this);
    // Escaping comes before the score line is added, so the colour tag works as markup while tags
    // inside the text do not.
    QString shown = escapeText(text);
    if (score > 0)
        shown = QStringLiteral("<color=#6FD62B>+%1</color>\n").arg(score) + shown;
    p->setText(toStyledText(shown));
    p->setTextColor(color);
    p->setSelected(color == kPureGreen);   // a happy face
    p->setHasHeart(color == kPureRed);     // a sad face
    popups_.append(p);
    emit popupsChanged();
    tweens::moveY(p, -95.0, 1.5).ease(Ease::Linear);
    // The fade ends at 1.1 + 0.4 = 1.5 seconds, together with the rise. Its completion takes the
    // popup off the list and announces that before the item is deleted.
    tweens::fade(p, 0.0, 0.4).delay(1.1).onComplete([this, p] {
        popups_.removeAll(p);
        emit popupsChanged();
        p->deleteLater();
    });
}

// These numbers are the button positions and differ from the field order in PowerUpsAddon: 2 is
// SkipQuestion and 3 is MoreTime.
int GamePlayScreen::powerUpCount(const PowerUpsAddon& counts, int n)
{
    switch (n) {
    case 0: return counts.SkipForward;
    case 1: return counts.HalfAnswer;
    case 2: return counts.SkipQuestion;
    case 3: return counts.MoreTime;
    default: return 0;
    }
}

void GamePlayScreen::UpdateSpecificPowerUp(const PowerUpsAddon& counts, int n)
{
    if (n >= 0 && n < powerUps_.size())
        powerUps_[n]->setText(QString::number(powerUpCount(counts, n)));
}

void GamePlayScreen::SetAllPowersUpsWithVisualValues(CurrentGameStat& stat)
{
    for (int n = 0; n < powerUps_.size(); ++n) {
        const int count = powerUpCount(stat.PowerUpsAddon, n);
        // A single use left is shown as a blank label, the same form HandlePowerUpDisplay gives
        // it.
        powerUps_[n]->setText(count == 1 ? QString() : QString::number(count));
    }
    // This changes the caller's record, not just the display: each call adds the extra lives
    // again, so call it once per set of counts.
    stat.LifesLeft += stat.PowerUpsAddon.Life;
}

void GamePlayScreen::HandlePowerUpDisplay(int n)
{
    if (n < 0 || n >= powerUps_.size())
        return;
    ScreenItem* p = powerUps_[n];
    // Works from the label, so UpdateSpecificPowerUp has to write the new count first. "0" becomes
    // blank and disables the button, "1" becomes blank but stays usable, and "2" is left as it is.
    if (p->text() == QLatin1String("0")) {
        p->setText(QString());
        p->setClickable(false);
    } else if (p->text() == QLatin1String("1")) {
        p->setText(QString());
    }
}

void GamePlayScreen::DisableEnableSpecificPowerUp(int n, bool value)
{
    if (n >= 0 && n < powerUps_.size())
        powerUps_[n]->setClickable(value);
}

void GamePlayScreen::EnableDisabledPowerUpPanel(bool value)
{
    powerUpsClickable_ = value;
    emit groupsChanged();
}

void GamePlayScreen::EnableAllPowerUps()
{
    for (ScreenItem* p : powerUps_)
        p->setClickable(true);
}

} // namespace orb
