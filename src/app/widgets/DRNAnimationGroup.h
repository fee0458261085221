// The carousel's arc animation group: a layer animation group that knows the
// index of the cell it moves.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/LayerAnimation.h"

class DRNAnimationGroup : public ui::AnimationGroup {
  public:
    static std::shared_ptr<DRNAnimationGroup> animation() {
        return std::make_shared<DRNAnimationGroup>();
    }
    const char* className() const override { return "DRNAnimationGroup"; }

    int32_t animation_tag = 0;
};
