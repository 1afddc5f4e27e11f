/*
 * Splits each property into its end value, which goes into the parameters, and its start value,
 * which goes into a separate list, and passes both to setManually in one call.
 */
#include "replay/exact.h"

namespace tarvenon::replay {

void setExact(platform::Transitions& transitions, platform::DisplayObject target,
              const ExactTween& tween, double elapsed, std::initializer_list<Eased> props) {
    platform::ManualParams p;
    p.time = tween.time;
    p.timeElapsed = elapsed;
    p.delay = tween.delay;
    p.transition = tween.curve;
    platform::PropList from;
    for (const Eased& e : props) {
        p.props.emplace_back(e.name, e.to);
        from.emplace_back(e.name, e.from);
    }
    transitions.setManually(target, p, from);
}

}  // namespace tarvenon::replay
