// The activity pictures of the web stand-in: /pic/event_<n>.png for the
// activity pages (WebPages::kActivityPages), each a festive banner drawn here
// (a gradient of its own colour, a ribbon, a gift box and confetti) and sent
// as PNG, so the activity center shows a banner on every row.
#pragma once

#include <string>

#include "localservice/web/WebStandin.h"

namespace ls::web {

inline constexpr int kBannerWidth = 594;
inline constexpr int kBannerHeight = 171;

// The PNG bytes of activity n's banner.
std::string activityBannerPng(int number);
// Serves the banners of the activity pages.
void installActivityBanners(WebStandin& standin);

}  // namespace ls::web
