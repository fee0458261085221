// The circle carousel: a few cells from a data source laid side by side
// around one centre point. The selected cell sits at the centre at full size,
// the next one in the ring 375 points to the right and the one before it 375
// points to the left, both scaled down; with one cell, or four and more,
// every cell rests at the centre at full size.
//
// A tap on a cell selects it and the cells glide to their new places in
// 0.3 s; a horizontal drag moves all cells with the finger, shrinking them
// with their distance from the centre, and snaps to the cell nearest the
// centre when released or once the selected cell has been dragged 375 points
// away. The room screen holds its mic tiles in it, one cell per mic.
//
// Each cell also keeps an angle on a circle of the data source's radius, and
// the carousel can move a cell along an arc to another cell's place
// (animateWithDuration, a DRNAnimationGroup on the cell's layer that holds its
// end); the room's layout does not use the arc. While the tap or drag flag
// is set the arcs are counted: when the last one stops, every cell drops its
// layer's animations and takes its resting place (animationDidStop).
//
// Data source and delegate are not retained. Every data-source answer is
// optional: an empty answer takes the default; without a cell count or
// without cells the carousel logs it and stays empty.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/DRNCircleViewCell.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/View.h"

class DRNCircleView;

class DRNCircleViewDataSource {
  public:
    virtual ~DRNCircleViewDataSource() = default;
    virtual std::optional<int> numberOfCellInCircleView(DRNCircleView&) { return std::nullopt; }
    // Default: the carousel's own centre.
    virtual std::optional<ui::Point> centerOfCircleView(DRNCircleView&) { return std::nullopt; }
    virtual std::optional<double> radiusOfCircleView(DRNCircleView&) { return std::nullopt; }
    // circleView:cellAtIndex:. An answer holding no cell is refused.
    virtual std::optional<std::shared_ptr<DRNCircleViewCell>> circleView(DRNCircleView&,
                                                                         int index) {
        return std::nullopt;
    }
    virtual std::optional<double> deviationRadianOfCircleView(DRNCircleView&) {
        return std::nullopt;
    }
    virtual std::optional<double> scaleOfCircleViewCell(DRNCircleView&) { return std::nullopt; }
    virtual std::optional<double> dragSensitivityOfCircleViewCell(DRNCircleView&) {
        return std::nullopt;
    }
    virtual std::optional<bool> circleViewCanEdit(DRNCircleView&) { return std::nullopt; }
};

// Sent only when implemented; the index is the cell's place in the cell array.
class DRNCircleViewDelegate {
  public:
    virtual ~DRNCircleViewDelegate() = default;
    virtual void touchBeginCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void touchEndCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void touchCancelCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void touchFailCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void dragBeginCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void dragingCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void dragEndCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void dragFailCircleViewCell(DRNCircleViewCell&, int index) {}
    virtual void dragCancelCircleViewCell(DRNCircleViewCell&, int index) {}
    // Declared for editing; never sent.
    virtual void circleViewBeginEdit(DRNCircleView&) {}
    virtual void circleViewEndEdit(DRNCircleView&) {}
    virtual void circleViewBeginDelete(DRNCircleView&) {}
    virtual void circleViewEndDelete(DRNCircleView&) {}
};

class DRNCircleView : public ui::View,
                      public DRNCircleViewCellDelegate,
                      public ui::LayerAnimationDelegate {
  public:
    // Horizontal distance between neighbouring cells, and twice it.
    static constexpr double kCellSpacing = 375;
    static constexpr double kFarAway = 750;
    static constexpr int kCellTagBase = 1000;
    static constexpr double kTapGlideSeconds = 0.3;
    static constexpr double kShowSeconds = 0.25;
    static constexpr double kWindingStepSeconds = 0.04;
    static constexpr double kDefaultRadius = 100;
    static constexpr double kDefaultScale = 0.4;
    // The router's name for its move blocks (moveViewAnimations), kept here
    // for the same block.
    static constexpr const char* kMoveAnimationID = "animationID";

    enum ShowStyle { kShowDefault = 1, kShowWinding = 4 };
    enum TouchStyle { kTouchDefault = 1, kTouchDelayRoll = 2, kTouchNoRoll = 4 };

    DRNCircleView() : DRNCircleView(ui::Rect{}) {}
    // initWithFrame: then initAttribute.
    explicit DRNCircleView(const ui::Rect& frame);
    ~DRNCircleView() override;
    const char* className() const override { return "DRNCircleView"; }
    void awakeFromNib() { initAttribute(); }

    void reloadData();
    void clean();
    void load();
    void show();
    void showCircleDefault(const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells);
    void showCircleDiffuse(const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells);
    void showCircleWinding(const std::vector<std::shared_ptr<DRNCircleViewCell>>& cells);

    // Null beyond the array.
    std::shared_ptr<DRNCircleViewCell> circleViewWithIndex(int index) const;
    int selectedIndex() const { return selectedIndex_; }
    // Does not move the cells.
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    void updateCellPointWithSelectedIndex();
    void reviseCirclePoint();
    void dragPoint(ui::Point from, ui::Point to, ui::Point circleCenterPoint);

    // A cell's place relative to the selected one: 0, +1 (right) or -1 (left).
    int disIndex(int index) const;
    ui::Point restingPoint(int index) const;
    double restingScale(int index) const;

    // The circle's arithmetic.
    static double drnAtan2f(double a, double b);
    static double getRadinaByRadian(double radian);
    static double getAnimationRadianByRadian(double radian);
    static ui::Point getPointByRadian(double radian, ui::Point centreOfCircle,
                                      double radiusOfCircle);
    static double getScaleByRadina(double radian, double originScale, double deviationRadian);
    // Rotation direction and step count between two indices, for `count` cells.
    static bool oldIndex(int oldIndex, int newIndex, int count);
    static int getNumberOldIndex(int oldIndex, int newIndex, int count);
    bool oldIndex(int o, int n) const { return oldIndex(o, n, number_of_circle_cell); }
    int getNumberOldIndex(int o, int n) const {
        return getNumberOldIndex(o, n, number_of_circle_cell);
    }

    // The cells' messages.
    void cellTouchBegin(DRNCircleViewCell& cell) override;
    void cellTouchEnd(DRNCircleViewCell& cell) override;
    void cellTouchFailed(DRNCircleViewCell& cell) override;
    void cellTouchCancelled(DRNCircleViewCell& cell) override;
    void cellDidEnterMoveMode(DRNCircleViewCell& cell, ui::Point location,
                              ui::PanGestureRecognizer& pan) override;
    void cellDidMoved(DRNCircleViewCell& cell, ui::Point location,
                      ui::PanGestureRecognizer& pan) override;
    void cellDidEndMoved(DRNCircleViewCell& cell, ui::Point location,
                         ui::PanGestureRecognizer& pan) override;
    void cellDidCancelMoved(DRNCircleViewCell& cell, ui::Point location,
                            ui::PanGestureRecognizer& pan) override;
    void cellDidFailMoved(DRNCircleViewCell& cell, ui::Point location,
                          ui::PanGestureRecognizer& pan) override;
    void deleteCricleCell(DRNCircleViewCell&) override {}

    // The arc: cell changeIndex moves along the circle around center_point
    // (radius) from its current angle to cell toIndex's, with its scale going
    // to that cell's, in a group of duration + delay held at its end; then
    // the cell's current angle and scale are the target's. The arc is drawn
    // clockwise on the screen's axes when clockwise is false, as the layer
    // path's arc takes the flag.
    void animateWithDuration(double duration, double delay, int changeIndex, int toIndex,
                             const std::vector<std::shared_ptr<DRNCircleViewCell>>& circleArray,
                             bool clockwise);
    // The key of cell m's arc group on its layer ("anim_group_%d").
    static std::string arcAnimationKey(int index);
    // The layer path's points for that arc: from `from`, a straight line to
    // the arc's start, then the arc from startAngle to endAngle (radians as
    // the path takes them: x = cx + r cos a, y = cy + r sin a), angles going
    // down when clockwise, up otherwise, by at most a full turn.
    static std::vector<ui::Point> arcPath(ui::Point from, ui::Point centre, double radius,
                                          double startAngle, double endAngle, bool clockwise);
    // Arcs still running, by kind (one count for the whole process each).
    static int runningTapAnimations();
    static int runningDragAnimations();
    // ui::LayerAnimationDelegate
    void animationDidStart(ui::LayerAnimation&) override {}
    void animationDidStop(ui::LayerAnimation& animation, bool finished) override;

    std::shared_ptr<DRNCircleViewDataSource> circle_view_data_source() const {
        return dataSource_.lock();
    }
    void setCircle_view_data_source(const std::shared_ptr<DRNCircleViewDataSource>& d) {
        dataSource_ = d;
    }
    std::shared_ptr<DRNCircleViewDelegate> circle_view_delegate() const { return delegate_.lock(); }
    void setCircle_view_delegate(const std::shared_ptr<DRNCircleViewDelegate>& d) { delegate_ = d; }
    const std::vector<std::shared_ptr<DRNCircleViewCell>>& circle_cell_array() const {
        return cells_;
    }
    bool is_edit() const { return is_edit_; }

    // Plain fields.
    int number_of_circle_cell = 0;
    ui::Point center_point;
    double radius = kDefaultRadius;
    double deviation_Radian = 0;
    double scale = kDefaultScale;
    double normal_scale = 1.0;
    double drag_sensitivity = 1;
    double average_radina = 0;
    int current_index = 0;
    bool is_can_edit = false;
    ui::Point drag_point;
    int show_circle_style = kShowDefault;
    int touch_circle_style = kTouchDefault;
    int circle_layout_style = 1;
    int circle_insert_style = 1;
    int circle_delete_style = 1;
    bool is_draging = false;
    bool is_deleting = false;
    bool is_single_tap_animation = false;
    bool is_drag_animation = false;
    bool is_clockwise = false;

    void describe(std::string& out) const override;

  private:
    void initAttribute();
    int indexOfCell(const DRNCircleViewCell& cell) const;
    bool touchesBlocked() const { return is_single_tap_animation || is_drag_animation; }
    void dragStep(ui::PanGestureRecognizer& pan);

    int selectedIndex_ = 1;
    bool is_edit_ = false;
    std::vector<std::shared_ptr<DRNCircleViewCell>> cells_;
    std::weak_ptr<DRNCircleViewDataSource> dataSource_;
    std::weak_ptr<DRNCircleViewDelegate> delegate_;
};
