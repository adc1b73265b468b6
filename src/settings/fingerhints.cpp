/*
 * Creates finger hints and animates them with tween sequences. Each sequence ends in a callback
 * that removes its hint, and Disable reaches the same removal early.
 */
#include "settings/fingerhints.h"

#include <QPointer>

#include "engine/time/tween.h"

namespace orb {

FingerHint* FingerHints::add(QPointF at, bool arc)
{
    auto* hint = new FingerHint(this);
    hint->x = at.x();
    hint->y = at.y();
    hint->arc = arc;
    hints_.append(hint);
    emit hintsChanged();
    return hint;
}

void FingerHints::remove(FingerHint* hint)
{
    // A hint can be removed by its sequence and again by Disable; the second call stops here, so
    // deletion is requested once.
    if (!hints_.removeOne(hint))
        return;
    emit hintsChanged();
    hint->deleteLater();
}

FingerHint* FingerHints::InstantiateFingerBounce(QPointF at)
{
    FingerHint* hint = add(at, false);
    const FingerHintSettings& s = settings_;
    // With the defaults this is 8 * 0.75 = 6 seconds, so the fade starts at 5.5. The max keeps the
    // delay from going negative when the bounce is shorter than the fade.
    const double total = s.LoopNumber * s.BounceDuration;
    QPointer<FingerHint> h(hint);
    tweens::sequence()
        .append(tweens::to(hint, "y", s.BounceHeight, s.BounceDuration)
                    .relative()
                    .ease(Ease::OutBounce)
                    .loops(s.LoopNumber, Loop::PingPong))
        .join(tweens::fade(hint, 0.0, s.FadeOutDuration).delay(std::max(0.0, total - s.FadeOutDuration)))
        .callback([this, h] {
            if (h)
                remove(h);
        })
        .id(QStringLiteral("FingerBounce"))
        .linkTo(hint)
        .start();
    return hint;
}

FingerHint* FingerHints::InstantiateFingerArcMovement(QPointF at)
{
    FingerHint* hint = add(at, true);
    hint->opacity = 0;
    const FingerHintSettings& s = settings_;
    QPointer<FingerHint> h(hint);
    // The arc's moves are relative, so the second run needs the hint back at its start. Writing
    // the members directly sends no signal, hence the emit.
    const auto jumpBack = [h, at] {
        if (!h)
            return;
        h->x = at.x();
        h->y = at.y();
        emit h->changed();
    };
    // The different easings bend the path: halfway in time x has moved 187.5 of 250, but y only
    // 56.25 of 225.
    auto arc = [&](tweens::Sequence& seq) {
        seq.append(tweens::to(hint, "x", 250.0, s.ArvMovDuration).relative().ease(Ease::OutQuad))
            .join(tweens::to(hint, "y", 225.0, s.ArvMovDuration).relative().ease(Ease::InQuad));
    };
    tweens::Sequence seq = tweens::sequence();
    seq.interval(s.StartingDelay);
    arc(seq);
    seq.join(tweens::fade(hint, 1.0, s.BetweenDelay));
    seq.callback(jumpBack).interval(s.BetweenDelay);
    arc(seq);
    seq.callback(jumpBack).interval(s.BetweenDelay);
    seq.append(tweens::fade(hint, 0.0, s.BetweenDelay));
    seq.callback([this, h] {
        if (h)
            remove(h);
    });
    seq.id(QStringLiteral("FingerArcMovement")).linkTo(hint).start();
    return hint;
}

void FingerHints::Disable(FingerHint* hint)
{
    if (!hint)
        return;
    tweens::killTarget(hint, true);
    remove(hint);
}

void FingerHints::DisableAll()
{
    // Loops over a copy because Disable takes entries out of hints_.
    for (FingerHint* hint : QList<FingerHint*>(hints_))
        Disable(hint);
}

} // namespace orb
