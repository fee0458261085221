// The gallery window: one screen showing the layer's widgets in their states
// (labels in Chinese and Latin, a stretched button, badges, page controls).
#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace gallery {

std::shared_ptr<ui::Window> makeGalleryWindow();

}  // namespace gallery
