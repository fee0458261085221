// The room screen's chat as the delegate of the views it shows: the shared
// chat table on pages 0 and 1, the chat field, the partner tabs, the face
// picker and the chat target list each hold this small object and it hands
// every call on to the screen (held weakly), so the screen stays one class
// with its regions in their own files.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/room/chat/LRRoomChatUserListViewController.h"
#include "app/widgets/JVQTabView.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class LRRoomViewController;

class LRRoomChatForwarder : public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::TextFieldDelegate,
                            public JVQTabViewDelegate,
                            public MYShowBoxScrollViewDelegate,
                            public LRRoomChatUserListDelegate {
  public:
    explicit LRRoomChatForwarder(std::weak_ptr<LRRoomViewController> screen)
        : screen_(std::move(screen)) {}

    // ---- the chat table (pages 0 and 1): one section
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

    // ---- the chat field
    bool textFieldShouldBeginEditing(ui::TextField&) override { return true; }
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // ---- the partner tabs
    void didSelecedAtIndex(JVQTabView& tabView, uint32_t index) override;
    void didRemoveTabAtIndex(JVQTabView& tabView, uint32_t index) override;

    // ---- the face picker
    ui::ViewPtr styleBoxViewCellWithIndex(int32_t index) override;

    // ---- the chat target list
    void selectedTableRow(const std::shared_ptr<LRUserItem>& user) override;

  private:
    std::weak_ptr<LRRoomViewController> screen_;
};
