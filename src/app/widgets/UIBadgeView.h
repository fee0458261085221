// The unread-count badge: a glossy pill with a short white text, drawn in
// drawRect. It follows a table cell's highlighted and selected state when it
// has a parent cell.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class UIBadgeView : public ui::View {
  public:
    explicit UIBadgeView(const ui::Rect& frame = {});
    const char* className() const override { return "UIBadgeView"; }

    // The width the badge needs: text width + 16, set by every draw.
    unsigned width = 0;

    const std::string& badgeString() const { return badgeString_; }
    void setBadgeString(const std::string& text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font) { font_ = font; }
    std::shared_ptr<ui::TableViewCell> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<ui::TableViewCell>& cell) { parent_ = cell; }
    const std::optional<gfx::Color>& badgeColor() const { return badgeColor_; }
    void setBadgeColor(std::optional<gfx::Color> c) { badgeColor_ = c; }
    const std::optional<gfx::Color>& badgeColorHighlighted() const {
        return badgeColorHighlighted_;
    }
    void setBadgeColorHighlighted(std::optional<gfx::Color> c) { badgeColorHighlighted_ = c; }
    bool shadowEnabled() const { return shadowEnabled_; }
    void setShadowEnabled(bool on);
    // Kept for the owner; never called.
    std::weak_ptr<void> delegate;

    // The fill colour of the next draw.
    gfx::Color currentFillColor() const;
    static gfx::Color defaultBadgeColor() { return {31 / 255.0, 41 / 255.0, 1.0, 1.0}; }

    // A new path: from the middle of the left edge, four arcs through the
    // corners. Neither fills nor strokes.
    static void drawRoundedRect(const ui::Rect& rect, gfx::Context& ctx, double radius);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
    void describe(std::string& out) const override;

  protected:
    // The width of the text in the font (0 without text).
    virtual double textWidth() const;

  private:
    std::string badgeString_;
    gfx::Font font_ = gfx::Font::boldSystemFont(14);
    std::weak_ptr<ui::TableViewCell> parent_;
    std::optional<gfx::Color> badgeColor_;
    std::optional<gfx::Color> badgeColorHighlighted_;
    bool shadowEnabled_ = false;
};
