// The frame animation view on the manual clock: each numbered set plays its
// pictures 0.1 s apart and posts its end once, with its state, after the last
// picture's time; a second play replaces the first; a still picture stops a
// play; GIF frames keep their own delays (0 raised to 0.01 s) and a one-frame
// GIF is held still without a notice.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/SCGIFImageView.h"
#include "platform/testkit/HeadlessApp.h"

namespace {

// Writes a GIF of 4 x 4 frames, one palette colour each, with those delays
// (hundredths of a second).
int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the vector handed to EGifOpen. The encoder takes a return value other than the
    // length as a failed write, so the full length is reported.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Encodes one frame per entry of delays, so the size of the list sets the number of frames. The
// result is empty if the encoder cannot be opened.
std::vector<uint8_t> gifWithDelays(const std::vector<int>& delays) {
    constexpr int kSide = 4;
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif) return {};
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // giflib accepts only a power of two as the size of a colour map; 4 entries fit the 2 bits
    // given in the screen descriptor.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects GIF89a, the version that has the control extension carrying the delay. It has to
    // come before the screen descriptor, because the header is written there.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kSide, kSide, 2, 0, map);
    for (size_t i = 0; i < delays.size(); ++i) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, delays[i], NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        // A control extension applies to the image that follows it, so it goes out ahead of the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
        // The whole frame takes palette entry i % 4, so neighbouring frames differ in colour.
        std::vector<GifPixelType> line(kSide, GifPixelType(i % 4));
        for (int y = 0; y < kSide; ++y) EGifPutLine(gif, line.data(), kSide);
    }
    // Closing writes the trailer through appendBytes and frees gif, so bytes is complete only
    // after this call. The encoder made its own copy of the map, which leaves ours to be freed
    // here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// Puts the view into a headless app whose clock moves when a test advances it, and collects the
// state of each end notice in finished.
class GIFImageViewTest : public ::testing::Test {
  public:
    void SetUp() override {
        app.notifications().addObserver(this, SCGIFImageView::kFinishNotification,
                                        [this](const platform::Notification& n) {
                                            // any_cast throws if the notice carries something
                                            // other than an int32_t, so the type of the posted
                                            // state is checked along with its value.
                                            finished.push_back(std::any_cast<int32_t>(n.object));
                                        });
        app.show(view);
    }
    // The observer's lambda captures this, so it has to be gone before the fixture is.
    void TearDown() override { app.notifications().removeObserver(this); }
    std::string shownName() const { return view->image() ? view->image()->name() : "(none)"; }

    // Declared before view, because the view's initialiser uses the app's notification centre.
    testkit::HeadlessApp app;
    std::shared_ptr<SCGIFImageView> view =
        std::make_shared<SCGIFImageView>(ui::Rect{0, 0, 190, 220}, app.notifications());
    std::vector<int32_t> finished;
};

struct SetCase {
    const char* prefix;
    int frames;
};

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class NumberedSets : public GIFImageViewTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(NumberedSets, EachPictureForATenthThenOneNoticeWithTheState) {
    const SetCase c = GetParam();
    // Hidden beforehand, so that starting the play has to show the view.
    view->setHidden(true);
    view->setImageName(std::string(c.prefix), 7);
    EXPECT_FALSE(view->isHidden());
    // Pictures are numbered from 1. The clock moves after the checks, so the last round runs out
    // the last picture's tenth: 20 pictures of up_ take 2.0 s.
    for (int i = 1; i <= c.frames; ++i) {
        EXPECT_EQ(shownName(), c.prefix + std::to_string(i)) << "at " << (i - 1) * 0.1 << " s";
        EXPECT_TRUE(finished.empty());
        app.advance(SCGIFImageView::kSetFrameSeconds);
    }
    // The last picture's time has run out: the play ends, exactly then.
    EXPECT_EQ(finished, std::vector<int32_t>{7});
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isPlaying());
    // Well past the end, a repeated notice would show up as a second entry.
    app.advance(5);
    EXPECT_EQ(finished, std::vector<int32_t>{7});
}

INSTANTIATE_TEST_SUITE_P(Sets, NumberedSets,
                         ::testing::Values(SetCase{"over_", 10}, SetCase{"up_", 20},
                                           SetCase{"down_", 20}, SetCase{"chicken_", 9}),
                         [](const auto& info) {
                             std::string p = info.param.prefix;
                             // Drops the trailing underscore, so over_ gives the test name over.
                             return p.substr(0, p.size() - 1);
                         });

TEST_F(GIFImageViewTest, OverEndsOneSecondAfterTheStart) {
    // Ten pictures of 0.1 s make 1.0 s; the notice has to be absent at 0.999 and there at 1.0.
    view->setImageName(std::string("over_"), 2);
    app.advance(0.999);
    EXPECT_TRUE(finished.empty());
    app.advance(0.001);
    EXPECT_EQ(finished, std::vector<int32_t>{2});
}

TEST_F(GIFImageViewTest, ASecondPlayReplacesTheFirstAndOnlyItsStateIsPosted) {
    view->setImageName(std::string("up_"), 0);
    app.advance(1.5);
    view->setImageName(std::string("over_"), 5);
    EXPECT_EQ(shownName(), "over_1");
    // This reaches 2.499 s, past the 2.0 s of the first play and just short of the 2.5 s at which
    // the second one ends.
    app.advance(0.999);
    EXPECT_TRUE(finished.empty()) << "the first play would have ended at 2.0 s";
    app.advance(0.001);
    EXPECT_EQ(finished, std::vector<int32_t>{5});
    app.advance(3);
    EXPECT_EQ(finished, std::vector<int32_t>{5});
}

TEST_F(GIFImageViewTest, AStillPictureStopsThePlayWithoutANotice) {
    view->setImageName(std::string("down_"), 1);
    app.advance(0.5);
    auto still = gfx::Image::create(4, 4)->named("still");
    view->setImage(still);
    EXPECT_EQ(view->image(), still);
    EXPECT_FALSE(view->imageFrameArray());
    app.advance(3);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(view->image(), still);
    // A play that runs to its end hides the view, while one that is stopped by a picture leaves it
    // visible.
    EXPECT_FALSE(view->isHidden());
}

TEST_F(GIFImageViewTest, NoNameAndNoDataDoNothing) {
    // A hidden view would be shown by a play, so staying hidden proves that neither call started
    // one.
    view->setHidden(true);
    view->setImageName(std::nullopt, 3);
    view->setData(std::nullopt, 3);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isPlaying());
    app.advance(3);
    EXPECT_TRUE(finished.empty());
}

TEST_F(GIFImageViewTest, APictureMissingFromTheBundleKeepsItsSlot) {
    view->setImageName(std::string("nosuchset_"), 4);
    ASSERT_TRUE(view->imageFrameArray());
    // The set has its 20 slots even though no picture was found, so the play still lasts 20 x 0.1
    // = 2.0 s.
    EXPECT_EQ(view->imageFrameArray()->size(), 20u);
    EXPECT_FALSE(view->image());
    app.advance(1.999);
    EXPECT_TRUE(finished.empty());
    app.advance(0.001);
    EXPECT_EQ(finished, std::vector<int32_t>{4});
}

TEST_F(GIFImageViewTest, GifFramesKeepTheirDelaysAndAZeroDelayLastsAHundredth) {
    view->setData(gifWithDelays({0, 5, 20}), 9);
    ASSERT_TRUE(view->imageFrameArray());
    // Refers to the view's own array, so it is read before the play is run to its end.
    const auto& frames = *view->imageFrameArray();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_DOUBLE_EQ(frames[0]->duration, 0.01);
    EXPECT_DOUBLE_EQ(frames[1]->duration, 0.05);
    EXPECT_DOUBLE_EQ(frames[2]->duration, 0.2);
    EXPECT_EQ(view->currentImageIndex(), 0);
    // The changes fall at 0.01 and 0.06 s and the end at 0.26 s, the running sums of the three
    // delays.
    app.advance(0.01);
    EXPECT_EQ(view->currentImageIndex(), 1);
    app.advance(0.05);
    EXPECT_EQ(view->currentImageIndex(), 2);
    app.advance(0.199);
    EXPECT_TRUE(finished.empty());
    app.advance(0.001);
    EXPECT_EQ(finished, std::vector<int32_t>{9});
    EXPECT_TRUE(view->isHidden());
}

TEST_F(GIFImageViewTest, AOneFrameGifIsHeldStillAndPostsNothing) {
    view->setHidden(true);
    view->setData(gifWithDelays({10}), 6);
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 4);
    // One frame has no successor to time, so it is kept as a plain picture without a frame array,
    // and no end follows.
    EXPECT_FALSE(view->imageFrameArray());
    EXPECT_FALSE(view->isPlaying());
    app.advance(3);
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(view->isHidden());
}

TEST_F(GIFImageViewTest, ThePlayKeepsTheViewAliveUntilItEnds) {
    std::weak_ptr<SCGIFImageView> weak = view;
    view->setImageName(std::string("over_"), 8);
    view->removeFromSuperview();
    // Together with the removal from the superview this drops the references the test knows of.
    // What keeps the view alive now is the running play, which lets go once it has posted its end.
    view.reset();
    EXPECT_FALSE(weak.expired());
    app.advance(1.0);
    EXPECT_EQ(finished, std::vector<int32_t>{8});
    EXPECT_TRUE(weak.expired());
}

}  // namespace
