#include "model/current/LRCurrentUserItem.h"

LRCurrentUserItem::LRCurrentUserItem() {
    isGuest.set(false);
    hasCamera.set(false);
}
