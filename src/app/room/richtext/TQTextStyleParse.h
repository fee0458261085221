// The control parser: reads the control text that travels with a chat line
// and adds its attributions to a rich-text label.
//
//   control text   run section [ "|" picture section ]  (the first "|" splits)
//   run section    run parts separated by ";"
//   run part       fields: each ends at the first ":" of the rest when there
//                  is one, else at the first ","; 0 length, 1 font name,
//                  2 size mark, 3 ignored, 4 colour ("BBGGRR")
//   picture part   position (hexadecimal) ":" picture file name
//
// Positions and lengths count UTF-16 units of the label's text. Hexadecimal
// fields read "A"-"F" / "a"-"f" as 10-15 and every other character as 0; a
// value that does not fit in 32 bits makes the part invalid (it adds
// nothing). Picture names come from other clients: they go through the
// model's safe-name check and a refused name adds nothing.
//
// Made by the label for one parse step. Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/room/richtext/TQAttribution.h"

class TQTextStyleLabel;

class TQTextStyleParse {
  public:
    // The size a non-empty size mark selects.
    static constexpr double kMarkedFontSize = 14;
    // The font a run names by default: the system font at this size.
    static constexpr double kDefaultFontNameSize = 12;
    static constexpr const char* kDefaultChatFace = "IM_default_chatFace.png";

    // initWithTextStyleLabel:
    explicit TQTextStyleParse(TQTextStyleLabel& label);

    void setIsParseText(bool on) { isParseText = on; }
    // Reads the label's control text; nothing for none.
    void parse();
    void parseText(std::string_view section);
    void parseTextPart(std::string_view part);
    void parseImage(std::string_view section);
    void parseImagePart(std::string_view part);

    // The hexadecimal reading of a field; nullopt beyond 32 bits.
    static std::optional<uint32_t> hexValue(std::string_view field);

    TQTextStyleLabel& textStyleLabel;
    std::shared_ptr<TQAttributionText> currentTextAtt;
    std::shared_ptr<TQAttributionImage> currentImageAtt;
    bool isParseText = false;
};
