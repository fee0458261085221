/*
 * Works out a table's last row and scrolls to it, provided the content is taller than the frame.
 */
#include "app/widgets/LRTableViewCategory.h"

void LRTableViewCategory::tableScrollPositionBottom(ui::TableView& table, bool animated) {
    int rows = table.numberOfRowsInSection(0);
    if (rows <= 0) return;
    if (table.contentSize().height - table.frame().height() <= 0) return;
    table.scrollToRowAtIndexPath({0, rows - 1}, ui::TableViewScrollPosition::Bottom, animated);
}
