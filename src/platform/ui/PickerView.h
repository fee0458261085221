// A picker in the manner of UIKit's: side-by-side wheels (components) of
// rows from a data source, titled (or drawn by a view) by a delegate, the
// chosen row of each in the band across the middle. A drag turns a wheel
// and, released, it settles on the nearest row (0.25 s, on the loop's clock);
// a tap above or below the band moves to the row tapped; the mouse wheel
// turns a row a notch. When a wheel settles on a new row the delegate hears
// pickerViewDidSelectRow; selectRow() moves it without telling.
//
// The delegate and data source are held weakly. Method names carry the
// selector's second part, since UIKit's first keyword is the same for all.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
  public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
  public:
    virtual ~PickerViewDelegate() = default;
    // 0: the component's share of the width.
    virtual double pickerViewWidthForComponent(PickerView&, int component) { return 0; }
    // 0: the picker's row height.
    virtual double pickerViewRowHeightForComponent(PickerView&, int component) { return 0; }
    virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int component) {
        return std::nullopt;
    }
    // A view for the row instead of a title (it is drawn, not touched).
    virtual ViewPtr pickerViewViewForRow(PickerView&, int row, int component) { return nullptr; }
    virtual void pickerViewDidSelectRow(PickerView&, int row, int component) {}
};

class PickerView : public View {
  public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 32;
    static constexpr double kComponentGap = 5;
    static constexpr double kSettleSeconds = 0.25;
    static constexpr int64_t kStepMs = 16;

    explicit PickerView(const Rect& frame = {});
    ~PickerView() override;
    const char* className() const override { return "PickerView"; }

    void setDataSource(const std::shared_ptr<PickerViewDataSource>& d);
    void setDelegate(const std::shared_ptr<PickerViewDelegate>& d);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    bool showsSelectionIndicator() const { return showsIndicator_; }
    void setShowsSelectionIndicator(bool on);

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    Size rowSizeForComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int component, bool animated);

    // Where a component lies in the bounds, and its band (the chosen row).
    Rect componentRect(int component) const;
    Rect selectionBand() const;
    // How far a wheel is turned, in rows (fractional while it moves).
    double wheelPosition(int component) const;
    bool isSettling(int component) const;

    bool mouseWheel(Point location, Point delta) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;
    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;
    void layoutSubviews() override;

  private:
    struct Wheel {
        int rows = 0;
        int selected = 0;
        double position = 0;  // in rows
        bool settling = false;
        double from = 0, to = 0;
        int64_t startMs = 0;
        bool notify = false;
    };
    void ensureLoaded() const;
    void load();
    double rowHeight(int component) const;
    int componentAt(Point p) const;
    void settle(int component, int row, bool notify);
    void startTimer();
    void markWheelDirty(int component);
    void step();
    void finished(int component);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsIndicator_ = true;
    mutable bool loaded_ = false;
    std::vector<Wheel> wheels_;
    int dragging_ = -1;
    Point dragStart_;
    double dragFrom_ = 0;
    bool moved_ = false;
    platform::RunLoop::TimerId timer_ = 0;
};

}  // namespace ui
