/*
 * Shows the activities the environment holds as table rows and opens a tapped one as a web page.
 * viewDidLoad hooks up the table and sends the list request; viewWillAppear fills the rows from
 * the list already held, and a successful OnActivityList fills them again. The row callbacks read
 * activities_, which reloadTable alone replaces, together with a table reload, so that row numbers
 * and entries stay in step. When loadView stops at the no-network view there is no table, and the
 * later steps test for that.
 */
#include "app/hall/web/LRActivityCenterViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/web/LRActivityListCell.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageView.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"

namespace {
// Gives an empty string when the entry is no object, lacks the key or holds another type there:
// {"name": 5} reads as "". The type test comes first because get<std::string>() throws on a value
// that is not text.
std::string textField(const nlohmann::json& entry, const char* key) {
    if (!entry.is_object()) return {};
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

// A null environment is replaced by a default one, so pages_ can be used everywhere without a null
// test.
LRActivityCenterViewController::LRActivityCenterViewController(
    std::shared_ptr<LRWebPagesEnvironment> env, std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      pages_(env ? std::move(env) : std::make_shared<LRWebPagesEnvironment>()) {
    // Its own colour, not the base screens' background picture.
    setShouldShowBaseImageView(false);
}

// The table is shared through tableView() and may outlive the page, so it is cut off from the
// page's callbacks here.
LRActivityCenterViewController::~LRActivityCenterViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

std::string LRActivityCenterViewController::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

void LRActivityCenterViewController::loadView() {
    // The root view is set before the network test, so the page has one on both ways out of this
    // method.
    setView(std::make_shared<ui::View>(kPageFrame));
    // No network and no account: the base screen's picture and text only.
    if (showNoNetworkView()) return;
    tableView_ = std::make_shared<ui::TableView>(
        ui::Rect{0, 0, kPageFrame.width(), view()->frame().height()}, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundView(nullptr);
    tableView_->setClipsToBounds(true);
    // The table follows the height of the page's view when that is resized.
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    view()->addSubview(tableView_);
}

void LRActivityCenterViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    if (tableView_) {
        // shared_from_this() needs the page to be owned by a shared_ptr already, so this cannot
        // move to the constructor.
        auto self = std::static_pointer_cast<LRActivityCenterViewController>(shared_from_this());
        tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    view()->setBackgroundColor(gfx::Color::rgba(244 / 255.0, 233 / 255.0, 203 / 255.0, 1));
    pages_->getActivityList();
}

void LRActivityCenterViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    // Runs before the answer to the request need be there, so the page opens with the rows known
    // so far.
    reloadTable();
    // The stack it is shown in is known once it is on screen.
    if (auto nav = LRNavigationController_()) {
        nav->setUpTitleView(text("ACIVITY_CENTER_TITLE", "活动"));
        nav->showNavigationbar(false);
    }
    if (auto popover = popoverController()) popover->setPopoverContentSize(kContentSize);
}

void LRActivityCenterViewController::reloadTable() {
    activities_ = pages_->activityList();
    // An object has a size() too, but indexing it by number throws; anything but an array
    // therefore becomes an empty list with no rows.
    if (!activities_.is_array()) activities_ = nlohmann::json::array();
    if (tableView_) tableView_->reloadData();
}

void LRActivityCenterViewController::OnActivityList(bool arrived) {
    if (arrived) {
        reloadTable();
        return;
    }
    // The rows shown stay.
    addTipView(text("ERROR_NETWORK_OVER_TIME", "连接服务器超时，请您稍后重新尝试！"));
}

int LRActivityCenterViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(activities_.size());
}

double LRActivityCenterViewController::heightForRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath&) {
    return LRActivityListCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> LRActivityCenterViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    // Both an empty reuse queue and a cell of another class end as null here, and a new cell is
    // made.
    auto cell = std::dynamic_pointer_cast<LRActivityListCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell =
            std::make_shared<LRActivityListCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    // A reused cell still carries its former row. Picture and name are cleared before the range
    // test, so neither an early return nor an entry without a picture shows the old content.
    cell->bannerImageView()->setImageViewWithPath({}, kBannerSaveType);
    cell->bannerImageView()->setImage(nullptr);
    cell->nameLabel()->setText({});
    // With 3 entries, rows 0 to 2 pass; any other row gets the blank cell.
    if (path.row < 0 || size_t(path.row) >= activities_.size()) return cell;
    const auto& entry = activities_[size_t(path.row)];
    cell->nameLabel()->setText(textField(entry, "name"));
    // A picture address that is not text leaves the banner empty.
    if (entry.is_object() && entry.contains("pic") && entry["pic"].is_string())
        cell->bannerImageView()->setImageViewWithPath(entry["pic"].get<std::string>(),
                                                      kBannerSaveType);
    return cell;
}

void LRActivityCenterViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (path.row < 0 || size_t(path.row) >= activities_.size()) return;
    const auto& entry = activities_[size_t(path.row)];
    enterWebViewWithTitle(textField(entry, "name"), textField(entry, "url"), kPageFrame);
}

// Does nothing outside a navigation stack, or when the registry makes no page for the request.
void LRActivityCenterViewController::enterWebViewWithTitle(const std::string& title,
                                                           const std::string& url,
                                                           const ui::Rect& frame) {
    auto nav = navigationController();
    if (!nav) return;
    LRScreenRequest request;
    request.urlString = url;
    request.title = title;
    request.frame = frame;
    // Null when the hall is gone or is not an LRBaseViewController; the request is sent on all the
    // same.
    request.hallViewController =
        std::dynamic_pointer_cast<LRBaseViewController>(hallViewController_.lock());
    auto page = pages_->router().registry().make(LRScreenId::WebPage, request);
    if (!page) return;
    DisableExtendedLayoutEdges(*page);
    nav->pushViewController(page, true);
}
