// The text page: every script a chat line or a name can carry, drawn through
// the label in the system font with its fallbacks (colour emoji, CJK
// Extension B), the named fonts screens ask for, and label shadows.
#include <string>

#include "platform/gfx/TextEngine.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace {

using gfx::Color;
using gfx::Font;
using ui::Rect;

// The captions fill a column from 16 to 186, and every sample row starts where that column ends,
// at kLeft + kCaptionWidth.
constexpr double kCaptionWidth = 170;
constexpr double kLeft = 16;

std::shared_ptr<ui::Label> addLabel(ui::View& parent, const Rect& frame, const std::string& text,
                                    const Font& font, const Color& color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    // No background of its own, so what lies behind shows through: the near-white window, or the
    // blue band under the shadowed labels.
    l->setBackgroundColor(std::nullopt);
    parent.addSubview(l);
    return l;
}

// Lays the page out from top to bottom with y as a running cursor: each block places its labels
// relative to y and then adds its own height. With nine sample lines y goes 44, 404, 410 (sizes),
// 480 (named fonts), 524 (shadow band) and 600 (font families), so a line added to the table
// pushes everything below it down by 40.
gfx::ImagePtr renderTextPage() {
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(Color::white(0.97));
    addLabel(*window, {kLeft, 8, 900, 26}, "Text: the system font and its fallbacks",
             Font::boldSystemFont(20), Color::blackColor());
    struct Line {
        const char* caption;
        const char* text;
    };
    const Line lines[] = {
        {"简体中文", "欢迎来到直播间，今天的主播唱得真好听！"},
        {"繁體中文", "歡迎來到直播間，今天的主播唱得真好聽！"},
        {"日本語", "こんにちは、カラオケの部屋へようこそ。カタカナ・漢字"},
        {"한국어", "안녕하세요, 노래방에 오신 것을 환영합니다"},
        {"Emoji (colour)",
         "😀 ❤ 👍 🎉 🌹 😂 "
         "🥰 👏 🔥 ⭐ ✨ 🎤 "
         "🎁 💐 ❤️ 👍🏽 1️⃣ "
         "👨‍👩‍👧 🇨🇳"},
        {"CJK Extension B", "𠀀 𪚥 𠮷 𡈽 𤭢 𠜎 𠝹 𩸽 𠂤 𪜶"},
        {"Symbols", "★☆♪♫ ©®™ €£¥ ←↑→↓ ①②③ ※§ √∞≠≤≥ °±×÷ ●○■□▲△"},
        {"Latin, Greek, Cyrillic", "Àéîõü ßñç — Ελληνικά — Русский текст 0123456789"},
        {"A chat line", "小明 对 主播 说：太棒了👍🎉 送你🌹 𠮷野家见 ❤"},
    };
    double y = 44;
    for (const Line& line : lines) {
        // The 20-point caption sits 6 lower than the 34-point sample, which brings their middles
        // to y + 16 and y + 17.
        addLabel(*window, {kLeft, y + 6, kCaptionWidth, 20}, line.caption, Font::systemFont(14),
                 Color::darkGrayColor());
        // The width is what remains of 1024 after the caption column and a margin on both sides:
        // 1024 - 170 - 32 = 822, so the sample ends at 1008.
        addLabel(*window, {kLeft + kCaptionWidth, y, 1024 - kCaptionWidth - 2 * kLeft, 34},
                 line.text, Font::systemFont(24), Color::blackColor());
        y += 40;
    }

    // Sizes of the system font, regular and bold.
    y += 6;
    addLabel(*window, {kLeft, y + 4, kCaptionWidth, 20}, "Sizes 12-24", Font::systemFont(14),
             Color::darkGrayColor());
    double x = kLeft + kCaptionWidth;
    // Five columns of 150 at a step of 165 run from 186 to 996. Each column stacks regular over
    // bold, 60 points high in all, and the 70 added to y afterwards leaves a gap of 10.
    for (double size : {12.0, 15.0, 18.0, 21.0, 24.0}) {
        addLabel(*window, {x, y, 150, 30}, "房间 Room 😀", Font::systemFont(size),
                 Color::blackColor());
        addLabel(*window, {x, y + 30, 150, 30}, "粗体 Bold 𠮷", Font::boldSystemFont(size),
                 Color::blackColor());
        x += 165;
    }
    y += 70;

    // Named fonts (the wallet balance's AmericanTypewriter and others).
    addLabel(*window, {kLeft, y + 6, kCaptionWidth, 20}, "Named fonts", Font::systemFont(14),
             Color::darkGrayColor());
    struct Named {
        const char* name;
        double size;
        Color color;
    };
    const Named named[] = {{"AmericanTypewriter", 20, Color::redColor()},
                           {"Helvetica-Bold", 18, Color::blackColor()},
                           {"Georgia", 18, Color::blackColor()},
                           {"STHeitiSC-Medium", 18, Color::blackColor()}};
    x = kLeft + kCaptionWidth;
    for (const Named& n : named) {
        // A name that can't be resolved falls back to the system font at the same size, so the row
        // is never short of a sample. The label prints the requested name either way; only the
        // letter shapes tell a fallback from the real font.
        auto font = Font::named(n.name, n.size).value_or(Font::systemFont(n.size));
        addLabel(*window, {x, y, 205, 32}, std::string(n.name) + " 1250", font, n.color);
        x += 208;
    }
    y += 44;

    // Label shadows, as the my page's header draws its name and id.
    auto band = std::make_shared<ui::View>(Rect{kLeft + kCaptionWidth, y, 620, 64});
    band->setBackgroundColor(Color{0.23, 0.33, 0.55, 1});
    window->addSubview(band);
    addLabel(*window, {kLeft, y + 20, kCaptionWidth, 20}, "Label shadows", Font::systemFont(14),
             Color::darkGrayColor());
    // Frames in the band are relative to the band: with the band at (186, 524), this label's (12,
    // 6) is (198, 530) in the window.
    auto name = addLabel(*band, {12, 6, 300, 30}, "主播小美 Anchor 🎤", Font::boldSystemFont(21),
                         Color::whiteColor());
    name->setTextShadowColor(Color::blackColor());
    name->setTextShadowOffset({-1, 1});
    // Colour components run from 0 to 1. The divisor must stay 255.0, as 127 / 255 in integers
    // would give 0.
    auto id = addLabel(*band, {12, 38, 300, 20}, "ID: 10001", Font::systemFont(15),
                       Color{127 / 255.0, 141 / 255.0, 182 / 255.0, 1});
    id->setTextShadowColor(Color::blackColor());
    id->setTextShadowOffset({-1, 1});
    auto title = addLabel(*band, {330, 10, 280, 44}, "房间(10001) 【12人】", Font::systemFont(18),
                          Color::whiteColor());
    title->setTextShadowColor(Color::blackColor());
    title->setTextShadowOffset({-0.5, 0.5});
    y += 76;

    gfx::TextEngine& engine = gfx::TextEngine::shared();
    // Writes the state of the three font families into the picture itself, so blank or odd glyphs
    // above can be checked against a family marked as missing.
    std::string fonts = std::string("Families: ") + gfx::kFontFamily +
                        (engine.familyAvailable() ? "" : " (missing)") + ", " + gfx::kEmojiFamily +
                        (engine.emojiAvailable() ? "" : " (missing)") + ", " +
                        gfx::kExtensionBFamily + (engine.extensionBAvailable() ? "" : " (missing)");
    addLabel(*window, {kLeft, y, 990, 20}, fonts, Font::systemFont(13), Color::darkGrayColor());
    return window->renderImage();
}

}  // namespace

RC_GALLERY_PAGE("text", "every script of a chat line, named fonts and label shadows",
                renderTextPage);
