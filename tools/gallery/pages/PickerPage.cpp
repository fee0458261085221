// The area picker of the profile page: provinces and their cities on two
// 150-point wheels with 40-point rows, under a cancel and done bar.
#include <utility>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Builds a two-wheel picker whose second wheel depends on the first. One object answers the
// picker's questions as data source and takes its selections as delegate, reading both from a
// static table. Its province index is the shared state: a choice on wheel 0 changes it, and the
// picker is then made to ask again for wheel 1. The status label names the resulting pair, and the
// script drives both wheels by touch.
const std::vector<std::pair<std::string, std::vector<std::string>>>& areas() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> a{
        {"北京", {"东城", "西城", "朝阳", "海淀"}},
        {"上海", {"黄浦", "徐汇", "静安", "浦东"}},
        {"广东", {"广州", "深圳", "珠海", "汕头", "佛山", "东莞"}},
        {"四川", {"成都", "绵阳", "乐山"}},
        {"浙江", {"杭州", "宁波", "温州", "绍兴"}},
        {"江苏", {"南京", "苏州", "无锡"}},
        {"台湾", {}},
        {"香港", {"香港岛", "九龙", "新界"}}};
    return a;
}

class Areas : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
  public:
    std::shared_ptr<ui::Label> status;
    // Row chosen on wheel 0, and the table index behind the city wheel's row count and titles. It
    // must stay a valid index, since the lookups don't check it.
    int province = 0;

    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) override {
        if (component == 0) return int(areas().size());
        // A province without cities still shows one (empty) row.
        return std::max<int>(1, int(areas()[size_t(province)].second.size()));
    }
    double pickerViewWidthForComponent(ui::PickerView&, int) override { return 150; }
    double pickerViewRowHeightForComponent(ui::PickerView&, int) override { return 40; }
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row,
                                                     int component) override {
        if (component == 0) return areas()[size_t(row)].first;
        const auto& cities = areas()[size_t(province)].second;
        // The row kept for an empty city list has no entry behind it: with 0 cities, row 0 fails 0
        // < 0 and gets an empty title instead of a read past the end.
        return row < int(cities.size()) ? cities[size_t(row)] : std::string();
    }
    void pickerViewDidSelectRow(ui::PickerView& p, int row, int component) override {
        if (component == 0) {
            // province changes before the reload, because wheel 1's count and titles depend on it.
            // Going back to row 0 drops a row of the former list: row 5 of six cities has no match
            // in a list of three.
            province = row;
            p.reloadComponent(1);
            p.selectRow(0, 1, true);
        }
        const auto& a = areas()[size_t(province)];
        // Asked of the picker, since row is a province index when wheel 0 moved.
        const int city = p.selectedRowInComponent(1);
        if (status)
            status->setText("pickerViewDidSelectRow: " + a.first + " " +
                            (city < int(a.second.size()) ? a.second[size_t(city)] : "(无城市)"));
    }
};

std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "选择器 PickerView: drag a wheel, tap a row, or turn the mouse wheel");
    auto areas = std::make_shared<Areas>();
    areas->status = gallery::pageCaption(w, {20, 64, 900, 20}, "选择地区 (choose an area)");
    auto panel = std::make_shared<ui::View>(Rect{0, 768 - 260, 1024, 260});
    panel->setBackgroundColor(Color::whiteColor());
    auto bar = std::make_shared<ui::Toolbar>(Rect{0, 0, 1024, 44});
    auto flex = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace);
    bar->setItems({std::make_shared<ui::BarButtonItem>("取消", ui::BarButtonItemStyle::Bordered,
                                                       ui::BarButtonItem::Action{}),
                   flex,
                   std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItemStyle::Done,
                                                       ui::BarButtonItem::Action{})});
    panel->addSubview(bar);
    auto picker = std::make_shared<ui::PickerView>(Rect{0, 44, 1024, 216});
    picker->setTag(9090);
    picker->setDataSource(areas);
    picker->setDelegate(areas);
    panel->addSubview(picker);
    w.addSubview(panel);
    return areas;
}

// The picker spans y 552 to 768, so its middle row lies at 660. Dragging 80 points at 40 a row
// goes from index 0 to 2 (广东); the tap at 700 is one row lower, city index 1 (深圳). The x values
// are the middles of two 150-point wheels centred in 1024: 362 + 75 and 512 + 75.
void script(testkit::HeadlessApp& app) {
    // Drag the province wheel up two rows, then tap the city below the band.
    app.drag({437, 768 - 216 / 2}, {437, 768 - 216 / 2 - 80}, 0.2, 8);
    app.advance(0.5);
    app.tap({587, 768 - 216 / 2 + 40});
    app.advance(0.5);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("pickerview", "the area picker: two wheels under a cancel and done bar", build,
                     script);
