// The table page: a plain table with pinned section headers and every cell
// style and accessory (one row selected, one held), and a grouped table with
// titled groups, scrolled so that the indicator shows.
#include <string>
#include <vector>

#include "app/widgets/LRImageCategory.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace {

using ui::IndexPath;
using ui::TableViewCellAccessoryType;
using ui::TableViewCellStyle;

// One row as data. A null picture means no image, and the detail text is dropped for a style whose
// cell has no detail label.
struct Row {
    TableViewCellStyle style;
    std::string title, detail;
    TableViewCellAccessoryType accessory;
    const char* picture;
};

// One object serves a table as both data source and delegate. titles and footers go by section
// index and may be shorter than sections; the plain table gives no footers at all.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<std::string> titles, footers;
    std::vector<std::vector<Row>> sections;
    int numberOfSectionsInTableView(ui::TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(ui::TableView&, int s) override {
        return int(sections[size_t(s)].size());
    }
    // A section past the end of titles has no header, instead of an empty one.
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int s) override {
        return size_t(s) < titles.size() ? std::optional(titles[size_t(s)]) : std::nullopt;
    }
    // An empty text also means no footer, so it can hold a place: in {"", "…", ""} the middle
    // section gets its footer at index 1 and its neighbours none.
    std::optional<std::string> titleForFooterInSection(ui::TableView&, int s) override {
        if (size_t(s) >= footers.size() || footers[size_t(s)].empty()) return std::nullopt;
        return footers[size_t(s)];
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t,
                                                             const IndexPath& p) override {
        const Row& r = sections[size_t(p.section)][size_t(p.row)];
        // A cell's style is fixed when it is made, so the reuse name carries the style's number.
        // With one shared name, a Value1 row could be handed a Subtitle cell and show its texts in
        // the wrong places.
        std::string id = "S" + std::to_string(int(r.style));
        auto cell = t.dequeueReusableCellWithIdentifier(id);
        if (!cell) cell = std::make_shared<ui::TableViewCell>(r.style, id);
        cell->textLabel()->setText(r.title);
        // Null for a style without a second label, so the detail is skipped there.
        if (auto d = cell->detailTextLabel()) d->setText(r.detail);
        cell->setAccessoryType(r.accessory);
        // A kept cell shows what its last row showed: set or clear every part.
        if (r.picture || cell->hasImageView())
            cell->imageView()->setImage(r.picture ? LRImageCategory::imageWithName(r.picture)
                                                  : nullptr);
        cell->setBackgroundColor(gfx::Color::whiteColor());
        return cell;
    }
};

// Fills two tables side by side: the plain one from 20 to 500 across, the grouped one from 520 to
// 1004. Both sources are locals, so they live until the picture is taken.
gfx::ImagePtr renderTablePage() {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(gfx::Color::white(0.8));
    using A = TableViewCellAccessoryType;
    using S = TableViewCellStyle;
    // Eleven rows in two sections. The selection and the held row below go by position, so a row
    // inserted above "Selected" or "Held" moves those looks to the wrong line.
    auto plain = std::make_shared<Rows>();
    plain->titles = {"默认与副标题 Default, subtitle", "数值 Value 1 and 2"};
    plain->sections = {
        {{S::Default, "默认样式 Default", "", A::None, nullptr},
         {S::Default, "带图片 With image", "", A::DisclosureIndicator, "face_smile"},
         {S::Subtitle, "房间 10001", "在线 12 人 · 主播小美 🎤", A::DisclosureIndicator,
          "Default_room_pic"},
         {S::Subtitle, "选中的行 Selected", "蓝色选中样式", A::None, "Default_user_photo"},
         {S::Subtitle, "按住的行 Held", "灰色样式 gray", A::Checkmark, nullptr}},
        {{S::Value1, "余额 Balance", "1250 J点", A::None, nullptr},
         {S::Value1, "地区 Area", "广东 深圳", A::DisclosureIndicator, nullptr},
         {S::Value2, "生日", "1990-01-01", A::DetailDisclosureButton, nullptr},
         {S::Value2, "签名", "今天也要开心 😀", A::None, nullptr},
         {S::Default, "第九行 Row 9", "", A::None, nullptr},
         {S::Default, "第十行 Row 10", "", A::None, nullptr}}};
    auto left = std::make_shared<ui::TableView>(ui::Rect{20, 20, 480, 600});
    left->setDataSource(plain);
    left->setDelegate(plain);
    app.show(left);
    // Loaded before anything is selected: the two steps below act on rows and cells that the table
    // must already have.
    left->reloadData();
    // Section 0, row 3, counting from zero, is the fourth row, "Selected". It is not animated and
    // not scrolled to, so the look is complete at once and the table stays at its top.
    left->selectRowAtIndexPath(IndexPath{0, 3}, false, ui::TableViewScrollPosition::None);
    // Asks the table for the cell it already shows, so there may be none for a row out of sight.
    // The gray style is set before the highlight, so that the highlight takes it up. This is a
    // held finger's look, without the row becoming selected.
    if (auto held = left->cellForRowAtIndexPath({0, 4})) {
        held->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        held->setHighlighted(true);
    }

    auto grouped = std::make_shared<Rows>();
    grouped->titles = {"资料 Profile", "设置 Settings", "帐号 Accounts"};
    // Three entries for three sections, with text for the second only; leaving out the first would
    // move the footer up to the profile group.
    grouped->footers = {"", "改动即时生效", ""};
    grouped->sections = {{{S::Value1, "昵称", "小明 𠮷", A::None, nullptr},
                          {S::Value1, "性别", "男", A::DisclosureIndicator, nullptr},
                          {S::Value1, "生日", "1990-01-01", A::DisclosureIndicator, nullptr}},
                         {{S::Subtitle, "隐身 Hermit", "进入房间时不显示", A::Checkmark, nullptr},
                          {S::Default, "视频 1", "", A::None, nullptr}},
                         {{S::Default, "添加帐号", "", A::DisclosureIndicator, nullptr},
                          {S::Default, "退出帐号", "", A::None, nullptr},
                          {S::Default, "关于", "", A::DetailDisclosureButton, nullptr}}};
    auto right =
        std::make_shared<ui::TableView>(ui::Rect{520, 20, 484, 420}, ui::TableViewStyle::Grouped);
    right->setDataSource(grouped);
    right->setDelegate(grouped);
    app.show(right);
    right->reloadData();
    // Set after reloadData, when the rows have given the table a content height to scroll over.
    // The move is made at once, so the picture shows the groups 40 points up.
    right->setContentOffset({0, 40});  // the scroll indicator shows
    return app.render();
}

}  // namespace

RC_GALLERY_PAGE("tables", "plain and grouped tables with every cell style", renderTablePage);
