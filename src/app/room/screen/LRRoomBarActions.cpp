// The input bar's flower and gift buttons, until the actions region opens
// the flower list and the gift picker from them: they do nothing.
#include "app/room/screen/LRRoomViewController.h"

void LRRoomViewController::sendFlowerAction(ui::Button&) {}

void LRRoomViewController::sendGiftAction(ui::Button&) {}
