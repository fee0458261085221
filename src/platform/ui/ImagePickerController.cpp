/*
 * Lists the picture files of one folder, shows them as rows of thumbnail buttons and hands the
 * tapped picture to a delegate. Loading rescans the folder, builds the table screen the first time
 * only and then reloads it; as the table fills its cells, they ask the picker for thumbnails,
 * which are decoded on first use. Paths, cached thumbnails and failure marks are parallel lists,
 * and the index into them is also the button's tag, which leads a tap back to its file.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiSettingKeys.h"

namespace ui {

namespace {

// Files the library shows (by extension, any case).
bool isPictureFile(const std::filesystem::path& p) {
    // Only the last extension counts: "A.JPG" passes, "a.png.txt" does not.
    std::string ext = p.extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // non-ASCII bytes can have as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// The picture scaled to fill a square, cut in the middle.
ImagePtr thumbnail(const gfx::Image& image, double side) {
    auto out = gfx::Image::create(int(side), int(side));
    gfx::CairoContext ctx(out);
    Rect square = centredSquare(image.size());
    // The scale maps the centred square onto the whole output. A 300 by 200 picture has the square
    // {50, 0, 200, 200}; with side 75, k is 0.375, so the picture is drawn 112.5 by 75 at x =
    // -18.75 and both ends fall outside. The lower bound of 1 avoids dividing by zero for an empty
    // picture.
    double k = side / std::max(1.0, square.width());
    ctx.clipToRect({0, 0, side, side});
    ctx.drawImage(
        image, {-square.x() * k, -square.y() * k, image.pixelWidth() * k, image.pixelHeight() * k});
    return out;
}

}  // namespace

// Rounding down keeps the square on whole units and inside the picture: 101 by 60 gives side 60 at
// x = 20, y = 0.
Rect centredSquare(Size s) {
    double side = std::floor(std::min(s.width, s.height));
    return {std::floor((s.width - side) / 2), std::floor((s.height - side) / 2), side, side};
}

ImagePtr cropImage(const gfx::Image& image, const Rect& r) {
    // The part of the rectangle outside the picture is dropped, so the result can be smaller than
    // asked for, and null when the two do not overlap.
    Rect inside = r.intersection({{0, 0}, image.size()});
    if (inside.isEmpty()) return nullptr;
    auto out = gfx::Image::create(int(inside.width()), int(inside.height()));
    gfx::CairoContext ctx(out);
    // The whole picture is drawn at its pixel size, shifted so that the crop's corner lands on the
    // origin; the edges of the smaller output do the cutting.
    ctx.drawImage(
        image, {-inside.x(), -inside.y(), double(image.pixelWidth()), double(image.pixelHeight())});
    return out;
}

// The library screen: a plain table of thumbnail rows.
class ImagePickerController::Grid : public ViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate {
  public:
    explicit Grid(ImagePickerController* picker) : picker_(picker) {}
    const char* className() const override { return "ImagePickerGrid"; }

    void loadView() override {
        auto table = std::make_shared<TableView>(Rect{0, 0, 320, 416});
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setAllowsSelection(false);
        table->setRowHeight(kThumbSide + kThumbGap);
        table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // shared_from_this() needs an owning shared_ptr, so this wiring cannot move into the
        // constructor.
        table->setDataSource(std::static_pointer_cast<Grid>(shared_from_this()));
        table->setDelegate(std::static_pointer_cast<Grid>(shared_from_this()));
        table_ = table;
        empty_ = std::make_shared<Label>(Rect{0, 160, 320, 24});
        empty_->setText("没有照片");
        empty_->setTextAlignment(TextAlignment::Center);
        empty_->setTextColor(Color::grayColor());
        empty_->setBackgroundColor(std::nullopt);
        table->addSubview(empty_);
        setView(table);
    }
    void reload() {
        // Before loadView there is neither table nor label; both are made together, so one test
        // covers both.
        if (!table_) return;
        empty_->setHidden(!picker_->photoPaths().empty());
        table_->reloadData();
    }

    int numberOfRowsInSection(TableView&, int) override {
        size_t n = picker_->photoPaths().size();
        // Rounds up so that a partly filled last row counts: 9 photos give (9 + 3) / 4 = 3 rows,
        // none give 0.
        return int((n + kColumns - 1) / kColumns);
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Thumbs");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Thumbs");
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            for (int c = 0; c < kColumns; ++c) {
                auto b = std::make_shared<Button>(Rect{kThumbGap + c * (kThumbSide + kThumbGap),
                                                       kThumbGap, kThumbSide, kThumbSide});
                b->setClipsToBounds(true);
                b->setBackgroundColor(Color::white(0.9));
                // The buttons sit inside a screen the picker owns, so a strong pointer here would
                // form a cycle and keep the picker alive.
                std::weak_ptr<ViewController> weak = picker_->weak_from_this();
                b->addAction(
                    [weak](Control& sender, const Event*) {
                        // The index is read from the tag at tap time, not captured, because a
                        // recycled cell's buttons stand for other photos later.
                        auto picker = std::static_pointer_cast<ImagePickerController>(weak.lock());
                        if (picker && sender.tag() >= 0)
                            picker->pickPhotoAtIndex(size_t(sender.tag()));
                    },
                    ControlEventTouchUpInside);
                cell->contentView()->addSubview(b);
            }
        }
        const auto& buttons = cell->contentView()->subviews();
        // The cast and the column numbers rely on the content view holding just the buttons, in
        // the order they were added above.
        for (int c = 0; c < kColumns && c < int(buttons.size()); ++c) {
            auto* b = static_cast<Button*>(buttons[size_t(c)].get());
            // Row 2, column 1 is index 9; with 9 photos that is past the end, so the button is
            // hidden, loses its old image and gets tag -1, which the tap handler ignores.
            size_t index = size_t(p.row) * kColumns + size_t(c);
            bool has = index < picker_->photoPaths().size();
            b->setHidden(!has);
            b->setTag(has ? int(index) : -1);
            b->setImage(has ? picker_->thumbnailAtIndex(index) : nullptr, ControlStateNormal);
        }
        return cell;
    }

  private:
    ImagePickerController* picker_;  // owns this screen
    std::shared_ptr<TableView> table_;
    std::shared_ptr<Label> empty_;
};

std::string ImagePickerController::defaultPhotoLibraryPath() {
    std::string configured = platform::Settings::instance().getString(
        settingkeys::kPhotoLibrary, settingkeys::kPhotoLibraryDefault);
    if (configured.empty()) configured = settingkeys::kPhotoLibraryDefault;
    // An absolute path is used as it stands; anything else is taken relative to the application
    // home.
    if (configured[0] == '/') return configured;
    return platform::AppFolders::shared().inHome(configured);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return isSourceTypeAvailable(type, defaultPhotoLibraryPath());
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type,
                                                  const std::string& folder) {
    // Both other source types get the same answer, from the folder alone. The error_code form of
    // is_directory reports false instead of throwing.
    if (type == ImagePickerSourceType::Camera) return false;
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

ImagePickerController::ImagePickerController(std::string libraryFolder)
    : folder_(std::move(libraryFolder)) {
    setTitle("照片");
}

ImagePickerController::~ImagePickerController() = default;

void ImagePickerController::scanLibrary() {
    paths_.clear();
    std::error_code ec;
    // The error_code forms keep file system errors from throwing. A failure to open or advance
    // ends the loop with the files found so far, while an entry whose type cannot be read is just
    // skipped, as a successful increment clears ec.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& p = it->path();
        if (p.filename().string().starts_with('.') || !isPictureFile(p)) continue;
        if (!it->is_regular_file(ec)) continue;
        paths_.push_back(p.string());
    }
    if (ec) RC_LOGW("ImagePickerController cannot read the photo library %s", folder_.c_str());
    // Directory order is unspecified. The paths share one folder prefix, so this orders by file
    // name, byte by byte: "10.png" comes before "2.png".
    std::sort(paths_.begin(), paths_.end());
    // The old thumbnails belong to the old indexes, so both lists start afresh at the new length.
    thumbs_.assign(paths_.size(), nullptr);
    unreadable_.assign(paths_.size(), false);
}

void ImagePickerController::loadView() {
    scanLibrary();
    if (!grid_) {
        auto grid = std::make_shared<Grid>(this);
        grid->navigationItem().title = title();
        std::weak_ptr<ViewController> weak = weak_from_this();
        grid->navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(
            "取消", BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
                if (auto p = std::static_pointer_cast<ImagePickerController>(weak.lock()))
                    p->cancel();
            });
        grid_ = grid;
        setRoot(grid);
    }
    NavigationController::loadView();
    // A grid kept from an earlier load still shows the rows of the previous scan until it is
    // reloaded.
    static_cast<Grid*>(grid_.get())->reload();
}

ImagePtr ImagePickerController::thumbnailAtIndex(size_t i) {
    // The range test must come first, as it guards the lookup beside it. A file that failed once
    // is not opened again until the next scan.
    if (i >= paths_.size() || unreadable_[i]) return nullptr;
    if (!thumbs_[i]) {
        ImagePtr full = gfx::Image::fromFile(paths_[i]);
        if (!full) {
            unreadable_[i] = true;
            return nullptr;
        }
        // Only the small copy is cached; the full picture is released on return.
        thumbs_[i] = thumbnail(*full, kThumbSide);
    }
    return thumbs_[i];
}

bool ImagePickerController::pickPhotoAtIndex(size_t i) {
    if (i >= paths_.size()) return false;
    // The full picture is read again because the cache holds thumbnails only, so this can fail
    // even where a thumbnail was shown.
    ImagePtr full = gfx::Image::fromFile(paths_[i]);
    if (!full) {
        RC_LOGW("ImagePickerController the picked file is no picture");
        unreadable_[i] = true;
        return false;
    }
    ImagePickerInfo info;
    info.originalImage = full;
    info.referencePath = paths_[i];
    if (allowsEditing_) {
        info.cropRect = centredSquare(full->size());
        info.editedImage = cropImage(*full, info.cropRect);
    } else {
        info.cropRect = {{0, 0}, full->size()};
    }
    // The delegate may drop the last reference to the picker during the call; this one keeps *this
    // valid until it returns. Without a delegate the result is still true.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

void ImagePickerController::cancel() {
    // As in pickPhotoAtIndex, the picker must survive a delegate that lets go of it.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace ui
