/*
 * Passes text to and from a replaceable store, which starts as one held in memory. That store
 * gives nullopt until a first string is set.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

namespace {

class MemoryStore : public PasteboardStore {
  public:
    std::optional<std::string> string() const override { return text_; }
    void setString(const std::string& s) override { text_ = s; }

  private:
    std::optional<std::string> text_;
};

}  // namespace

Pasteboard& Pasteboard::generalPasteboard() {
    // Never deleted, so code running at process exit can still use it.
    static Pasteboard* board = new Pasteboard();  // lives as long as the process
    return *board;
}

Pasteboard::Pasteboard() : store_(std::make_shared<MemoryStore>()) {}

std::optional<std::string> Pasteboard::string() const {
    return store_->string();
}

void Pasteboard::setString(const std::string& s) {
    store_->setString(s);
}

void Pasteboard::setStore(std::shared_ptr<PasteboardStore> store) {
    // Null brings a new, empty memory store, so store_ is never null and the calls above need no
    // check.
    store_ = store ? std::move(store) : std::make_shared<MemoryStore>();
}

}  // namespace ui
