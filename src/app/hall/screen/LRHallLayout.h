// The hall's frames (points of the 1024 x 768 screen, before the views move
// 20 points down below the status bar), colours, view tags, pictures and
// delays, named once for its files.
#pragma once

#include <cstdint>

#include "platform/gfx/Color.h"
#include "platform/ui/Types.h"

namespace hall::layout {

// ---- view tags
constexpr int kActionButtonTag = 1000;  // 1000 to 1003
constexpr int kActionButtons = 4;
constexpr int kThemesPageTag = 80001;
constexpr int kMyPageCoverTag = 80003;
constexpr int kLoginTimeOutAlertTag = 80004;
constexpr int kSearchCoverTag = 80005;
constexpr int kDetailBarTag = 80006;
constexpr int kPreviewTileTag = 80007;
// The controls without a title, found by their tags from outside (the journey).
constexpr int kListSwitchTag = 80008;
constexpr int kEnterButtonTag = 80009;

// ---- the content
inline const ui::Rect kView{0, 0, 1024, 768};
inline const ui::Rect kBackground{0, -20, 1024, 768};
inline const ui::Rect kPreviousButton{89, 282.5, 40, 65};
inline const ui::Rect kNextButton{760, 282.5, 40, 65};
inline const ui::Rect kPreviewGrid{194, 110, 500, 410};
constexpr ui::Size kPreviewGridSize{500, 410};
constexpr double kPreviewCornerRadius = 5;
inline const ui::Rect kStripTitle{19, 558, 168, 30};
constexpr double kStripTitleSize = 22;
inline const ui::Rect kStrip{0, 598, 1024, 150};
constexpr ui::Size kStripGridSize{178, 150};
constexpr double kStripSelectedX = 366;
inline const ui::Rect kListSwitch{914, 652, 110, 96};

// ---- the tool bar (frames inside the bar)
inline const ui::Rect kToolBar{0, 0, 1024, 48};
constexpr int kToolBarCap = 5;
inline const ui::Rect kLogo{50, 9, 130, 30};
inline const ui::Rect kPageSwitch{338.5, 0, 204, 44};
constexpr int kPageSwitchStyle = 1;
inline const ui::Rect kSearchBackground{734, 7, 159, 32.5};
inline const ui::Rect kSearchField{744, 12, 119, 22.5};
constexpr double kSearchFontSize = 16;
inline const ui::Rect kMyButton{918, 7, 28, 29};
inline const ui::Rect kInfoButton{971, 7, 28, 29};

// ---- the action column (frames inside its scroll view)
inline const ui::Rect kActionColumn{889, 117, 135, 408};
constexpr ui::Size kActionColumnContent{135, 500};
inline const ui::Rect kActionCover{895.5, 462, 122, 96};
constexpr double kActionButtonX = 33.75;
constexpr double kActionButtonSide = 67.5;
constexpr double kActionRowHeight = 125;
constexpr double kActionLabelDrop = 72.5;
constexpr double kActionLabelHeight = 25;
constexpr double kActionLabelSize = 18;

// ---- the detail bar on the preview (frames inside the grid view)
inline const ui::Rect kDetailBar{0, 357, 501, 55};
inline const ui::Rect kDetailTitle{20, 18, 200, 20};
constexpr double kDetailTitleSize = 16;
inline const ui::Rect kPauseButton{223, 0, 50, 50};
inline const ui::Rect kEnterButton{403, -9, 98, 62};

// ---- the search
// Below the tool bar and the status bar (systems from 7.0 on; 48 before).
constexpr double kSearchCoverY = 68;
constexpr double kSearchCoverAlpha = 0.5;
constexpr double kEmptySearchTipY = 200;
inline const ui::Rect kSearchListFrame{0, 50, 290, 300};
constexpr double kSearchTableHeight = 300;
constexpr ui::Size kSearchPopoverSize{290, 344};

// ---- colours (red, green, blue of 255)
inline const gfx::Color kBackgroundColour =
    gfx::Color::rgba(248 / 255.0, 244 / 255.0, 236 / 255.0, 1);
inline const gfx::Color kStripTitleColour =
    gfx::Color::rgba(157 / 255.0, 117 / 255.0, 96 / 255.0, 1);

// ---- delays (milliseconds of the main loop's clock)
constexpr int64_t kLoginPageDelayMs = 2000;
constexpr int64_t kPreviewStartDelayMs = 700;
constexpr int64_t kDetailBarLifeMs = 3000;
constexpr double kDetailBarFadeSeconds = 0.3;

// ---- the delayed calls' keys
constexpr const char* kPreviewStartKey = "enterCurrentIndexRoomPart";
constexpr const char* kRemoveBarKey = "removeVideoDetailToolView";
constexpr const char* kLoginPageKey = "enterLogInView";
// The router's show type of a page presented modally in a navigation stack.
constexpr int kShowModal = 1;

// ---- the lists
constexpr int kTopRoomsAsked = 30;
constexpr int kFirstMic = 1;
constexpr int kLastPreviewMic = 3;
constexpr double kFullLoadAlpha = 0.7;

}  // namespace hall::layout
