// The general pasteboard (copy, cut and paste of text). Headless it keeps the
// text in memory; the SDL host puts the desktop's clipboard behind it.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

class PasteboardStore {
  public:
    virtual ~PasteboardStore() = default;
    virtual std::optional<std::string> string() const = 0;
    virtual void setString(const std::string& s) = 0;
};

class Pasteboard {
  public:
    static Pasteboard& generalPasteboard();

    std::optional<std::string> string() const;
    void setString(const std::string& s);
    // Null goes back to the in-memory store.
    void setStore(std::shared_ptr<PasteboardStore> store);

  private:
    Pasteboard();
    std::shared_ptr<PasteboardStore> store_;
};

}  // namespace ui
