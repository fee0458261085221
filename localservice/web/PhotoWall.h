// Pictures for a photo wall: /photo/wall_<n>.png for n = 1 ... count, each a
// landscape photo 100 pixels wide and of its own height, drawn here (sky,
// sun, hills and a lake, in colours of its own) and sent as PNG.
#pragma once

#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"

namespace ls::web {

struct WallPhoto {
    int number = 0;
    int height = 0;     // of the picture; the width is kWallPhotoWidth
    std::string path;   // "/photo/wall_<n>.png"
    std::string title;  // a caption for it
    int count = 0;      // a number to show beside it (roses)
};

inline constexpr int kWallPhotoWidth = 100;
inline constexpr int kWallPhotoCount = 30;

std::vector<WallPhoto> wallPhotos(int count = kWallPhotoCount);
// The PNG bytes of photo n.
std::string wallPhotoPng(int number);
// Serves every photo of wallPhotos(count).
void installPhotoWall(WebStandin& standin, int count = kWallPhotoCount);

}  // namespace ls::web
