// The image picker over a folder of pictures: the library's files in name
// order, a tap hands over the picture, its file and the square cut, the
// cancel button reports, unreadable files give nothing, the camera is never
// there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/ScratchDir.h"

using namespace ui;

namespace {

// Runs the image picker over a scratch folder of generated pictures and checks what it lists,
// shows and reports. The fixture writes the files first, then builds, shows and renders the
// picker, and tests tap at positions computed from the picker's own layout constants. Results come
// back through this recording delegate, which keeps each picked item and counts cancels. The last
// tests cover source availability, an empty folder and the crop arithmetic on their own.
struct PickerRecorder : ImagePickerControllerDelegate {
    std::vector<ImagePickerInfo> picked;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                            const ImagePickerInfo& info) override {
        picked.push_back(info);
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancelled; }
};

// Three bands: green, red in the middle half, blue.
void writeBands(const std::string& path, int w, int h) {
    auto image = gfx::Image::create(w, h);
    {
        // The inner block ends the drawing context before the image is written out.
        gfx::CairoContext ctx(image);
        ctx.setFillColor(Color{0, 1, 0, 1});
        // For a width of 40 the bands are green 0 to 10, red 10 to 30 and blue 30 to 40. The
        // centred square of the 40 by 20 picture is therefore red throughout, which lets a single
        // pixel tell a centred cut from a shifted one.
        ctx.fillRect({0, 0, w / 4.0, double(h)});
        ctx.setFillColor(Color::redColor());
        ctx.fillRect({w / 4.0, 0, w / 2.0, double(h)});
        ctx.setFillColor(Color::blueColor());
        ctx.fillRect({3 * w / 4.0, 0, w / 4.0, double(h)});
    }
    ASSERT_TRUE(image->writePng(path));
}

struct PickerFixture : ::testing::Test {
    // Declared first and so destroyed last: the folder object outlives the app and the picker that
    // use it.
    rctest::ScratchDir dir;
    testkit::HeadlessApp app;
    std::shared_ptr<PickerRecorder> recorder = std::make_shared<PickerRecorder>();
    std::shared_ptr<ImagePickerController> picker;

    void SetUp() override {
        // Written out of name order, so the listing test can tell sorting from creation order. The
        // set also holds an upper-case extension, a .png that is not an image, a text file and a
        // dot file.
        writeBands(dir.file("b_wide.png"), 40, 20);
        writeBands(dir.file("a_tall.png"), 10, 30);
        writeBands(dir.file("c.PNG"), 16, 16);
        std::ofstream(dir.file("broken.png")) << "not a picture";
        std::ofstream(dir.file("notes.txt")) << "text";
        writeBands(dir.file(".hidden.png"), 8, 8);
        picker = std::make_shared<ImagePickerController>(dir.path());
        picker->setDelegate(recorder);
        app.showController(picker);
        app.render();
    }
    // The middle of thumbnail i in the window.
    Point thumb(size_t i) const {
        // Four thumbnails to a row: i % 4 is the column and i / 4, a whole-number division, the
        // row. Index 5 is thus column 1 of row 1.
        double x =
            ImagePickerController::kThumbGap +
            double(i % 4) * (ImagePickerController::kThumbSide + ImagePickerController::kThumbGap) +
            ImagePickerController::kThumbSide / 2;
        double y =
            NavigationBar::kHeight + ImagePickerController::kThumbGap +
            double(i / 4) * (ImagePickerController::kThumbSide + ImagePickerController::kThumbGap) +
            ImagePickerController::kThumbSide / 2;
        return {x, y};
    }
};

TEST_F(PickerFixture, ListsThePicturesOfTheFolderInNameOrder) {
    // The broken file is listed, since its name qualifies it, while the text file and the dot file
    // are left out. Indexes in the other tests refer to this order.
    std::vector<std::string> want = {dir.file("a_tall.png"), dir.file("b_wide.png"),
                                     dir.file("broken.png"), dir.file("c.PNG")};
    EXPECT_EQ(picker->photoPaths(), want);
    EXPECT_FALSE(picker->shouldAutorotate());
    ASSERT_TRUE(picker->thumbnailAtIndex(1));
    EXPECT_EQ(picker->thumbnailAtIndex(1)->size(), (Size{75, 75}));
    // The wide picture's thumbnail is its middle, red.
    Color mid = picker->thumbnailAtIndex(1)->pixel(37, 37);
    EXPECT_GT(mid.r, 0.9);
    EXPECT_LT(mid.g, 0.1);
    // Index 2 is the broken file: it keeps its place in the list but has no thumbnail.
    EXPECT_EQ(picker->thumbnailAtIndex(2), nullptr);
}

// One pick: index is the place in photoPaths(), and crop is in the original picture's pixels.
// Without editing, crop is the whole picture.
struct PickCase {
    const char* name;
    size_t index;
    bool editing;
    Size original;
    Rect crop;
};

class PickerPicks : public PickerFixture, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerPicks, ATapHandsOverThePictureAndItsFile) {
    const PickCase& c = GetParam();
    picker->setAllowsEditing(c.editing);
    app.tap(thumb(c.index));
    // Must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(recorder->picked.size(), 1u);
    const ImagePickerInfo& info = recorder->picked[0];
    EXPECT_EQ(info.referencePath, picker->photoPaths()[c.index]);
    EXPECT_EQ(info.mediaType, "public.image");
    ASSERT_TRUE(info.originalImage);
    EXPECT_EQ(info.originalImage->size(), c.original);
    EXPECT_EQ(info.cropRect, c.crop);
    if (c.editing) {
        ASSERT_TRUE(info.editedImage);
        EXPECT_EQ(info.editedImage->size(), c.crop.size);
        // The cut keeps the picture's middle.
        Color centre = info.editedImage->pixel(int(c.crop.width() / 2), int(c.crop.height() / 2));
        EXPECT_GT(centre.r, 0.9);
    } else {
        EXPECT_EQ(info.editedImage, nullptr);
    }
    EXPECT_EQ(recorder->cancelled, 0);
}

// The square's side is the shorter edge, centred along the longer one. For 40 by 20 the offset is
// (40 - 20) / 2 = 10 across, for 10 by 30 it is (30 - 10) / 2 = 10 down.
INSTANTIATE_TEST_SUITE_P(
    Files, PickerPicks,
    ::testing::Values(PickCase{"wideEdited", 1, true, {40, 20}, {10, 0, 20, 20}},
                      PickCase{"tallEdited", 0, true, {10, 30}, {0, 10, 10, 10}},
                      PickCase{"squareEdited", 3, true, {16, 16}, {0, 0, 16, 16}},
                      PickCase{"wideAsIs", 1, false, {40, 20}, {0, 0, 40, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickerFixture, AFileThatIsNoPictureGivesNothing) {
    app.tap(thumb(2));
    EXPECT_TRUE(recorder->picked.empty());
    // The direct call reports the failure as false, for an unreadable file as well as for an index
    // past the four listed files, and the delegate hears of neither.
    EXPECT_FALSE(picker->pickPhotoAtIndex(2));
    EXPECT_FALSE(picker->pickPhotoAtIndex(99));
    EXPECT_TRUE(recorder->picked.empty());
}

TEST_F(PickerFixture, TheCancelButtonReports) {
    auto cancel = app.findText("取消");
    ASSERT_TRUE(cancel);
    // Bounds are in the found view's own space. Converting them to a null view gives the
    // coordinates that tap() takes.
    Rect f = cancel->convertRectToView(cancel->bounds(), nullptr);
    app.tap({f.midX(), f.midY()});
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_TRUE(recorder->picked.empty());
}

TEST(ImagePicker, TheLibraryIsThereWhenItsFolderIsAndTheCameraNever) {
    rctest::ScratchDir dir;
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary,
                                                             dir.path()));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary,
                                                              dir.file("missing")));
    EXPECT_FALSE(
        ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera, dir.path()));
    // Compares only the end of the path, leaving open what comes before it.
    EXPECT_TRUE(ImagePickerController::defaultPhotoLibraryPath().ends_with("/Media/PhotoLibrary"));
}

TEST(ImagePicker, AnEmptyLibrarySaysSo) {
    rctest::ScratchDir dir;
    testkit::HeadlessApp app;
    auto picker = std::make_shared<ImagePickerController>(dir.path());
    app.showController(picker);
    app.render();
    EXPECT_TRUE(picker->photoPaths().empty());
    EXPECT_TRUE(app.findText("没有照片"));
}

TEST(ImageCrop, CentredSquares) {
    EXPECT_EQ(centredSquare({40, 20}), (Rect{10, 0, 20, 20}));
    // An odd remainder is rounded down: (30 - 11) / 2 = 9.5 becomes 9. In the next line a zero
    // width gives an empty square, and 5 / 2 becomes 2.
    EXPECT_EQ(centredSquare({11, 30}), (Rect{0, 9, 11, 11}));
    EXPECT_EQ(centredSquare({0, 5}), (Rect{0, 2, 0, 0}));
    auto small = gfx::Image::create(4, 4);
    // A rectangle wholly outside the 4 by 4 image gives null. One that only overlaps is clipped:
    // from 2,2 with side 8, just 2 by 2 pixels remain.
    EXPECT_EQ(cropImage(*small, {10, 10, 2, 2}), nullptr);
    EXPECT_EQ(cropImage(*small, {2, 2, 8, 8})->size(), (Size{2, 2}));
}

}  // namespace
