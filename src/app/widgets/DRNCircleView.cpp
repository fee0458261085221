/*
 * Builds a ring of cells from the data source and keeps its selection, drag and arc motion in
 * step. reloadData fetches and places the cells; from then on their touch and pan messages drive
 * the view. A tap or the end of a drag settles selectedIndex_, and
 * updateCellPointWithSelectedIndex glides every cell to the place that index gives it. Each cell
 * carries resting values (view_point, scale, radian) and current_ values, which drags and arcs
 * change. While a tap or drag arc flag is set, cell messages are dropped until animationDidStop
 * clears it.
 */
#include "app/widgets/DRNCircleView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/widgets/DRNAnimationGroup.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

ui::AffineTransform scaleBy(double s) {
    return ui::AffineTransform::makeScale(s, s);
}

// The arcs running for taps and for drags, across every carousel.
int tapAnimations = 0;
int dragAnimations = 0;

// The arc's points are this far apart at most (radians).
constexpr double kArcStep = std::numbers::pi / 64;

}  // namespace

DRNCircleView::DRNCircleView(const ui::Rect& frame) : ui::View(frame) {
    initAttribute();
}

DRNCircleView::~DRNCircleView() = default;

void DRNCircleView::initAttribute() {
    show_circle_style = touch_circle_style = circle_layout_style = circle_insert_style =
        circle_delete_style = 1;
    current_index = 0;
    normal_scale = 1.0;
    // With three cells this puts cell 1 in the centre, cell 2 on the right and cell 0 on the left.
    selectedIndex_ = 1;
    cells_.clear();
    is_deleting = is_draging = is_edit_ = is_single_tap_animation = false;
}

// ---- loading and showing

void DRNCircleView::reloadData() {
    // The order matters: load appends to cells_, so the old cells must be gone first, and show
    // adds to the view only what load has placed.
    clean();
    load();
    show();
}

void DRNCircleView::clean() {
    for (const auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
}

void DRNCircleView::load() {
    // The source is held weakly, so this local reference keeps it alive through all the questions
    // below.
    auto source = circle_view_data_source();
    std::optional<int> count = source ? source->numberOfCellInCircleView(*this) : std::nullopt;
    if (!count) {
        RC_LOGW("%s", "必须实现(numberOfCellInCricleView:)的方法");
        return;
    }
    // The count, centre and scale must be stored before the cells are placed: restingPoint and
    // restingScale read them.
    number_of_circle_cell = *count;
    center_point = source->centerOfCircleView(*this).value_or(center());
    radius = source->radiusOfCircleView(*this).value_or(kDefaultRadius);
    deviation_Radian = source->deviationRadianOfCircleView(*this).value_or(0);
    scale = source->scaleOfCircleViewCell(*this).value_or(kDefaultScale);
    drag_sensitivity = source->dragSensitivityOfCircleViewCell(*this).value_or(1);
    is_can_edit = source->circleViewCanEdit(*this).value_or(false);
    if (number_of_circle_cell < 1) return;

    current_index = 0;
    average_radina = kTwoPi / number_of_circle_cell;
    // Cells are gathered here first and reach cells_ only when every index has answered, so a
    // refusal halfway adds none of them.
    std::vector<std::shared_ptr<DRNCircleViewCell>> made;
    for (int i = 0; i < number_of_circle_cell; ++i) {
        std::optional<std::shared_ptr<DRNCircleViewCell>> answer = source->circleView(*this, i);
        if (!answer) {
            RC_LOGW("%s", "必须实现(cricleView:cellAtIndex:)的方法");
            return;
        }
        if (!*answer) {
            // A ring with a hole would misplace every later cell: none at all.
            RC_LOGW("DRNCircleView::load: the data source gave no cell at index %d of %d", i,
                    number_of_circle_cell);
            return;
        }
        made.push_back(std::move(*answer));
    }
    for (int i = 0; i < number_of_circle_cell; ++i) {
        const std::shared_ptr<DRNCircleViewCell>& cell = made[size_t(i)];
        // Angles are spread evenly: four cells with no deviation get 0, pi/2, pi and 3 pi/2. They
        // serve the arc; the visible place comes from restingPoint.
        const double angle = getRadinaByRadian(i * average_radina + deviation_Radian);
        cell->setTag(i + kCellTagBase);
        cell->scale = restingScale(i);
        cell->view_point = restingPoint(i);
        cell->radian = angle;
        cell->animation_radian = getAnimationRadianByRadian(angle);
        // At rest the current values equal the resting ones; a later drag or arc starts from them.
        cell->current_radian = cell->radian;
        cell->current_animation_radian = cell->animation_radian;
        cell->current_scale = cell->scale;
        cell->setTransform(scaleBy(cell->scale));
        cell->setCenter(cell->view_point);
        // shared_from_this needs a shared_ptr that already owns this view, so cells cannot be
        // loaded from the constructor.
        cell->setDelegate(std::static_pointer_cast<DRNCircleView>(shared_from_this()));
        cells_.push_back(cell);
    }
}

void DRNCircleView::show() {
    if (cells_.empty()) return;
    // A style that is neither winding nor default, such as 2, spreads the cells out from the
    // centre.
    if (show_circle_style == kShowWinding)
        showCircleWinding(cells_);
    else if (show_circle_style == kShowDefault)
        showCircleDefault(cells_);
    else
        showCircleDiffuse(cells_);
}

void DRNCircleView::showCircleDefault(
    const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells) {
    for (const auto& cell : cells) addSubview(cell);
}

void DRNCircleView::showCircleDiffuse(
    const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells) {
    for (const auto& cell : cells) {
        cell->setCenter(center_point);
        addSubview(cell);
    }
    ui::Animator::animateWithDuration(kShowSeconds, [&] {
        for (const auto& cell : cells) cell->setCenter(cell->view_point);
    });
}

void DRNCircleView::showCircleWinding(
    const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells) {
    for (const auto& cell : cells) {
        cell->setCenter(center_point);
        addSubview(cell);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& cell = cells[i];
        // Each cell starts 0.04 s after the one before: with three cells the last starts at 0.08 s
        // and arrives at 0.33 s.
        ui::Animator::animateWithDuration(
            kShowSeconds, double(i) * kWindingStepSeconds,
            ui::AnimationOptionLayoutSubviews | ui::AnimationOptionAllowUserInteraction,
            [&] { cell->setCenter(cell->view_point); });
    }
}

// ---- places

std::shared_ptr<DRNCircleViewCell> DRNCircleView::circleViewWithIndex(int index) const {
    if (index < 0 || size_t(index) >= cells_.size()) return nullptr;
    return cells_[size_t(index)];
}

int DRNCircleView::disIndex(int index) const {
    const int s = selectedIndex_;
    switch (number_of_circle_cell) {
        // With two cells the unselected one is on the right, whichever index it has.
        case 2:
            return index == s ? 0 : 1;
        case 3:
            // setSelectedIndex takes any number; one outside the ring gives every cell place 0,
            // the centre.
            if (s < 0 || s > 2) return 0;
            if (index == s) return 0;
            // The ring wraps: with cell 2 selected, cell 0 is (2 + 1) % 3 and goes right, and cell
            // 1 is (2 + 2) % 3 and goes left.
            if (index == (s + 1) % 3) return 1;
            if (index == (s + 2) % 3) return -1;
            return 0;
        default:
            return 0;
    }
}

ui::Point DRNCircleView::restingPoint(int index) const {
    return {center_point.x + kCellSpacing * disIndex(index), center_point.y};
}

double DRNCircleView::restingScale(int index) const {
    const int d = disIndex(index);
    return d == 0 ? 1.0 : scale * std::abs(d);
}

void DRNCircleView::updateCellPointWithSelectedIndex() {
    // The tag lookup can find a view that is not a direct child, and only a direct child can be
    // reordered here.
    if (ui::ViewPtr selected = viewWithTag(selectedIndex_ + kCellTagBase);
        selected && selected->superview().get() == this)
        bringSubviewToFront(selected.get());
    for (size_t i = 0; i < cells_.size(); ++i) {
        const auto& cell = cells_[i];
        // The new place is stored before the distance test, which compares it with where the cell
        // stands now. After a drag of 200 points to the left, the left cell stands at -575 from
        // the centre; its new place at +375 is 950 away, more than 750, so it goes to the back
        // before it glides. Exactly 750 does not count as far.
        cell->scale = restingScale(int(i));
        cell->view_point = restingPoint(int(i));
        // A cell crossing the whole ring passes behind the others.
        if (std::abs(cell->center().x - cell->view_point.x) > kFarAway)
            sendSubviewToBack(cell.get());
        // The router's move block (moveViewAnimations, commitAnimations).
        ui::Animator::beginAnimations(kMoveAnimationID);
        ui::Animator::setAnimationDuration(kTapGlideSeconds);
        ui::Animator::setAnimationCurve(ui::AnimationCurve::EaseInOut);
        ui::Animator::setAnimationRepeatAutoreverses(false);
        cell->setTransform(scaleBy(cell->scale));
        cell->setCenter(cell->view_point);
        ui::Animator::commitAnimations();
    }
}

// Selects the cell nearest the centre and glides all cells into place. Only the horizontal
// distance counts, since drags move cells sideways. With no cells or more than three the selection
// stays as it was.
void DRNCircleView::reviseCirclePoint() {
    const size_t n = cells_.size();
    if (n == 1) {
        selectedIndex_ = 0;
    } else if (n == 2 || n == 3) {
        size_t nearest = 0;
        double best = std::abs(cells_[0]->center().x - center_point.x);
        for (size_t i = 1; i < n; ++i) {
            const double d = std::abs(cells_[i]->center().x - center_point.x);
            // The strict comparison lets the lower index win a tie.
            if (d < best) best = d, nearest = i;
        }
        selectedIndex_ = int(nearest);
    }
    updateCellPointWithSelectedIndex();
}

void DRNCircleView::dragPoint(ui::Point from, ui::Point to, ui::Point c) {
    // Both angles are taken around the circle's centre; their difference, times the sensitivity,
    // turns each cell's stored angle. The visible move below uses only the horizontal finger
    // distance.
    const double a0 = drnAtan2f(from.x - c.x, from.y - c.y);
    const double a1 = drnAtan2f(to.x - c.x, to.y - c.y);
    // Snapping can change selectedIndex_ in the middle of the loop; the distance test must go on
    // judging the cell that was selected when this step began.
    const int selectedAtStart = selectedIndex_;
    // Copy: snapping may reorder the subviews, never the array, but a
    // delegate called from here could reload.
    const std::vector<std::shared_ptr<DRNCircleViewCell>> cells = cells_;
    for (const auto& cell : cells) {
        cell->current_radian =
            getRadinaByRadian(drag_sensitivity * (a1 - a0) + cell->current_radian);
        cell->current_animation_radian = getAnimationRadianByRadian(cell->current_radian);
        std::shared_ptr<DRNCircleViewCell> selected = circleViewWithIndex(selectedAtStart);
        // Tested anew for each cell, because an earlier pass may have moved the selected one. On a
        // snap reviseCirclePoint places every cell, so this one must not also be shifted by the
        // finger's distance.
        if (selected && std::abs(selected->center().x - center_point.x) >= kCellSpacing) {
            reviseCirclePoint();
            continue;
        }
        ui::Point p = cell->center();
        p.x += to.x - from.x;
        cell->setCenter(p);
        // Full size at the centre, falling evenly with distance: 150 points away gives 1 - 150 /
        // 750 = 0.8, and 375 points gives 0.5.
        cell->current_scale = 1 - std::abs(p.x - center_point.x) / kFarAway;
        cell->setTransform(scaleBy(cell->current_scale));
    }
}

// ---- the circle's arithmetic

double DRNCircleView::drnAtan2f(double a, double b) {
    const double r = std::atan2(a, b);
    return r < 0 ? r + kTwoPi : r;
}

// Brings an angle into 0 to 2 pi, both ends included: 5 pi/2 becomes pi/2 and -pi/2 becomes 3
// pi/2. Exactly 2 pi is left as it is.
double DRNCircleView::getRadinaByRadian(double r) {
    if (r > kTwoPi) return r - kTwoPi * std::floor(r / kTwoPi);
    if (r < 0) return r + kTwoPi - kTwoPi * std::ceil(r / kTwoPi);
    return r;
}

// Turns a ring angle, where x follows the sine and y the cosine, into the path's angle, where x
// follows the cosine and y the sine. For ring angles from 0 to 2 pi the result lies between pi/2
// and 5 pi/2: pi/2, on the right, becomes 2 pi.
double DRNCircleView::getAnimationRadianByRadian(double r) {
    return std::abs(kTwoPi - r + std::numbers::pi / 2);
}

// Angle 0 lies straight below the centre, as y grows downwards, and pi/2 lies to the right.
ui::Point DRNCircleView::getPointByRadian(double r, ui::Point c, double rho) {
    return {c.x + rho * std::sin(r), c.y + rho * std::cos(r)};
}

// Angles past pi are mirrored, so both sides shrink alike. With s = 0.4 and no deviation, angle 0
// gives 1, pi/2 and 3 pi/2 both give 0.7, and pi gives 0.4.
double DRNCircleView::getScaleByRadina(double r, double s, double d) {
    if (s == 1) return 1;
    const double e = r <= std::numbers::pi ? r - d : (kTwoPi - r) - d;
    return 1 - (1 - s) * std::abs(e) / std::numbers::pi;
}

// True when the shorter way from o to n runs towards higher indices, wrapping past the end. With
// five cells, 0 to 2 and 4 to 1 are true and 0 to 3 is false. With an even count, a move of
// exactly half the ring is true from either side.
bool DRNCircleView::oldIndex(int o, int n, int count) {
    const int half = count / 2;
    if (o < n) return half >= n - o;
    if (count % 2 == 1) return half < o - n;
    return o - n >= half;
}

// Steps along the shorter way round: with five cells, 4 to 0 is 4 apart directly, more than half,
// so it becomes 5 + 0 - 4 = 1.
int DRNCircleView::getNumberOldIndex(int o, int n, int count) {
    const int half = count / 2;
    if (o >= n) {
        const int d = o - n;
        const bool shortWay = count % 2 == 1 ? d <= half : d < half;
        return shortWay ? d : count + n - o;
    }
    const int d = n - o;
    return d <= half ? d : count + o - n;
}

// ---- the cells' messages

int DRNCircleView::indexOfCell(const DRNCircleViewCell& cell) const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == &cell) return int(i);
    return -1;
}

void DRNCircleView::cellTouchBegin(DRNCircleViewCell& cell) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    if (auto d = circle_view_delegate()) d->touchBeginCircleViewCell(cell, index);
}

void DRNCircleView::cellTouchEnd(DRNCircleViewCell& cell) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    // The three tap styles behave alike.
    if (index != selectedIndex_) {
        // The selection changes before the delegate hears of the tap, so selectedIndex() already
        // gives the new cell there. A tap on the selected cell moves nothing but is still
        // reported.
        selectedIndex_ = index;
        updateCellPointWithSelectedIndex();
    }
    if (auto d = circle_view_delegate()) d->touchEndCircleViewCell(cell, index);
}

void DRNCircleView::cellTouchFailed(DRNCircleViewCell& cell) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    if (auto d = circle_view_delegate()) d->touchFailCircleViewCell(cell, index);
}

void DRNCircleView::cellTouchCancelled(DRNCircleViewCell& cell) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    if (auto d = circle_view_delegate()) d->touchCancelCircleViewCell(cell, index);
}

void DRNCircleView::dragStep(ui::PanGestureRecognizer& pan) {
    const ui::Point p = pan.locationInView(this);
    dragPoint(drag_point, p, center_point);
    // Each step must start where the last one ended, or the distance already covered would be
    // added again.
    drag_point = p;
}

void DRNCircleView::cellDidEnterMoveMode(DRNCircleViewCell& cell, ui::Point,
                                         ui::PanGestureRecognizer& pan) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    is_draging = true;
    // The first drag step measures from here. The point is in this view's coordinates, as are
    // those dragStep reads.
    drag_point = pan.locationInView(this);
    if (auto d = circle_view_delegate()) d->dragBeginCircleViewCell(cell, index);
}

void DRNCircleView::cellDidMoved(DRNCircleViewCell& cell, ui::Point,
                                 ui::PanGestureRecognizer& pan) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    dragStep(pan);
    if (auto d = circle_view_delegate()) d->dragingCircleViewCell(cell, index);
}

void DRNCircleView::cellDidEndMoved(DRNCircleViewCell& cell, ui::Point,
                                    ui::PanGestureRecognizer& pan) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    // The last finger movement is applied before snapping, so the nearest cell is chosen from the
    // final positions; the delegate is told after that. Cancelled and failed drags settle the same
    // way.
    dragStep(pan);
    reviseCirclePoint();
    if (auto d = circle_view_delegate()) d->dragEndCircleViewCell(cell, index);
}

void DRNCircleView::cellDidCancelMoved(DRNCircleViewCell& cell, ui::Point,
                                       ui::PanGestureRecognizer& pan) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    dragStep(pan);
    reviseCirclePoint();
    if (auto d = circle_view_delegate()) d->dragCancelCircleViewCell(cell, index);
}

void DRNCircleView::cellDidFailMoved(DRNCircleViewCell& cell, ui::Point,
                                     ui::PanGestureRecognizer& pan) {
    const int index = indexOfCell(cell);
    if (touchesBlocked() || index < 0) return;
    dragStep(pan);
    reviseCirclePoint();
    if (auto d = circle_view_delegate()) d->dragFailCircleViewCell(cell, index);
}

// ---- the arc

std::string DRNCircleView::arcAnimationKey(int index) {
    char key[32];
    std::snprintf(key, sizeof key, "anim_group_%d", index);
    return key;
}

std::vector<ui::Point> DRNCircleView::arcPath(ui::Point from, ui::Point c, double r, double start,
                                              double end, bool clockwise) {
    // The sweep: downwards when clockwise, upwards otherwise, less than a
    // full turn (equal angles sweep nothing).
    double sweep = end - start;
    // Going down from 0 to pi/2 takes the long way, pi/2 - 2 pi = -3 pi/2; going up it is simply
    // pi/2.
    if (clockwise) {
        while (sweep > 0) sweep -= kTwoPi;
        while (sweep <= -kTwoPi) sweep += kTwoPi;
    } else {
        while (sweep < 0) sweep += kTwoPi;
        while (sweep >= kTwoPi) sweep -= kTwoPi;
    }
    std::vector<ui::Point> points{from};
    // A sweep of pi/2 needs 32 steps, hence 33 arc points after the starting one. A sweep of
    // nothing still takes one step, which avoids dividing by zero.
    const int steps = std::max(1, int(std::ceil(std::abs(sweep) / kArcStep)));
    for (int i = 0; i <= steps; ++i) {
        const double a = start + sweep * double(i) / double(steps);
        points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return points;
}

void DRNCircleView::animateWithDuration(
    double duration, double delay, int m, int t,
    const std::vector<std::shared_ptr<DRNCircleViewCell>>& circleArray, bool clockwise) {
    if (m < 0 || t < 0 || size_t(m) >= circleArray.size() || size_t(t) >= circleArray.size())
        return;
    const std::shared_ptr<DRNCircleViewCell>& cell = circleArray[size_t(m)];
    const std::shared_ptr<DRNCircleViewCell>& target = circleArray[size_t(t)];
    if (!cell || !target) return;

    auto path = ui::KeyframeAnimation::animationWithKeyPath("position");
    // The arc starts from the cell's current angle but ends at the target's resting angle. Since
    // this method changes only current_ values, several cells can be sent round in turn without
    // one call disturbing the next one's target.
    for (const ui::Point& p :
         arcPath(cell->center(), center_point, radius, cell->current_animation_radian,
                 target->animation_radian, !clockwise))
        path->values.push_back({p.x, p.y});
    // Pacing keeps the speed even along the path, although the lead-in line and the arc's short
    // pieces differ in length.
    path->calculationMode = ui::CalculationMode::Paced;
    path->repeatCount = 1;
    path->fillMode = ui::FillMode::Forwards;
    path->removedOnCompletion = false;

    auto scaling = ui::BasicAnimation::animationWithKeyPath("transform");
    const ui::AffineTransform from = scaleBy(cell->current_scale);
    const ui::AffineTransform to = scaleBy(target->scale);
    scaling->fromValue = {from.a, from.b, from.c, from.d, from.tx, from.ty};
    scaling->toValue = {to.a, to.b, to.c, to.d, to.tx, to.ty};
    scaling->fillMode = ui::FillMode::Forwards;
    scaling->removedOnCompletion = false;

    auto group = DRNAnimationGroup::animation();
    group->animations = {path, scaling};
    group->duration = duration + delay;
    group->delegate = std::static_pointer_cast<DRNCircleView>(shared_from_this());
    // The group stays on the layer at its end state, as the cell's own centre and transform are
    // not changed here; animationDidStop sets those for counted arcs.
    group->fillMode = ui::FillMode::Forwards;
    group->removedOnCompletion = false;
    group->animation_tag = m;
    // The kind is read from the flags, so a caller must set one before starting a counted arc.
    // With neither set the arc is not counted and its end settles nothing.
    if (is_single_tap_animation)
        ++tapAnimations;
    else if (is_drag_animation)
        ++dragAnimations;
    cell->addAnimation(group, arcAnimationKey(m));

    // The next arc of this cell starts from where this one ends.
    cell->current_animation_radian = target->animation_radian;
    cell->current_scale = target->scale;
    cell->current_radian = target->radian;
}

int DRNCircleView::runningTapAnimations() {
    return tapAnimations;
}

int DRNCircleView::runningDragAnimations() {
    return dragAnimations;
}

void DRNCircleView::animationDidStop(ui::LayerAnimation&, bool) {
    int* running = is_single_tap_animation ? &tapAnimations
                   : is_drag_animation     ? &dragAnimations
                                           : nullptr;
    if (!running) return;
    if (*running > 0) --*running;
    // Only the end of the last counted arc goes further; earlier ends just lower the count.
    if (*running > 0) return;
    // The last arc has ended: every cell takes the resting place of the cell
    // current_index places further round the ring.
    const size_t n = cells_.size();
    std::vector<std::pair<ui::Point, double>> places;
    for (size_t i = 0; i < n; ++i) {
        // With current_index 1 and three cells, cell 0 takes cell 1's place and cell 2 wraps round
        // to cell 0's. A negative index counts as 0.
        const auto& rest = cells_[(size_t(std::max(0, current_index)) + i) % n];
        places.emplace_back(rest->view_point, rest->scale);
    }
    for (size_t i = 0; i < n; ++i) {
        // The held animations must go, or they would keep showing the arc's end instead of the
        // centre and transform set next.
        cells_[i]->removeAllAnimations();
        cells_[i]->setCenter(places[i].first);
        cells_[i]->setTransform(scaleBy(places[i].second));
    }
    if (is_single_tap_animation) {
        // Clearing the flag lets the cells' touch and drag messages through again.
        is_single_tap_animation = false;
    } else {
        is_drag_animation = false;
        is_draging = false;
    }
}

void DRNCircleView::describe(std::string& out) const {
    char text[64];
    std::snprintf(text, sizeof text, " cells=%zu selected=%d", cells_.size(), selectedIndex_);
    out += text;
}
