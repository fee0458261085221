#include "app/room/screen/LRRoomChatForwarder.h"

#include "app/room/screen/LRRoomViewController.h"

int LRRoomChatForwarder::numberOfRowsInSection(ui::TableView&, int) {
    auto s = screen_.lock();
    return s ? s->chatNumberOfRows() : 0;
}

std::shared_ptr<ui::TableViewCell> LRRoomChatForwarder::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto s = screen_.lock();
    return s ? s->chatCellForRow(table, path.row) : nullptr;
}

double LRRoomChatForwarder::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
    auto s = screen_.lock();
    return s ? s->chatHeightForRow(path.row) : 0;
}

void LRRoomChatForwarder::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, false);
}

bool LRRoomChatForwarder::textFieldShouldChangeCharactersInRange(ui::TextField& field,
                                                                 ui::TextRange,
                                                                 const std::string& replacement) {
    auto s = screen_.lock();
    return s ? s->chatFieldShouldChange(field, replacement) : true;
}

bool LRRoomChatForwarder::textFieldShouldReturn(ui::TextField& field) {
    auto s = screen_.lock();
    return s ? s->chatFieldShouldReturn(field) : true;
}

void LRRoomChatForwarder::didSelecedAtIndex(JVQTabView&, uint32_t index) {
    if (auto s = screen_.lock()) s->tabViewDidSelecedAtIndex(index);
}

void LRRoomChatForwarder::didRemoveTabAtIndex(JVQTabView&, uint32_t index) {
    if (auto s = screen_.lock()) s->tabViewDidRemoveTabAtIndex(index);
}

ui::ViewPtr LRRoomChatForwarder::styleBoxViewCellWithIndex(int32_t index) {
    auto s = screen_.lock();
    return s ? s->styleBoxViewCellWithIndex(index) : nullptr;
}

void LRRoomChatForwarder::selectedTableRow(const std::shared_ptr<LRUserItem>& user) {
    if (auto s = screen_.lock()) s->selectedTableRow(user);
}
