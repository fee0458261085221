// A peer's chat line as the rich-text label takes it: the bytes before the
// first NUL are the text, the rest the control text. Parsed (pictures, and
// runs with isParseText), built into pieces, laid out with fixed widths in a
// narrow and a wide label, drawn into a recording and hit-tested.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "platform/gfx/RecordingContext.h"

namespace {

class FuzzEnvironment : public TQTextStyleEnvironment {
  public:
    TQFixedMeasurer fixed;
    model::ChatFaceList faces{{"face_smile", "/wx"}};
    TQTextMeasurer& measurer() override { return fixed; }
    gfx::ImagePtr bundleImage(const std::string& name, const std::string& type) override {
        return nullptr;
    }
    std::optional<std::string> pathAtDocument(const std::string&) override { return std::nullopt; }
    const model::ChatFaceList& chatFaceList() override { return faces; }
    std::string emotionsHost() override { return "http://e.invalid"; }
    void addDownImageWithImageUrl(const std::string&, int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024) return 0;
    static auto env = std::make_shared<FuzzEnvironment>();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string text = bytes.substr(0, nul);
    const std::string control = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
    for (double width : {37.0, 715.0}) {
        for (bool parseText : {false, true}) {
            auto label = TQTextStyleLabel::initWithText(text);
            label->setEnvironment(env);
            label->setFrame({0, 0, width, 20});
            label->imageSize = {20, 20};
            label->isParseText = parseText;
            label->shouldUrlConnection = parseText;
            label->controlType = parseText ? 1 : 0;
            label->startAddAttribution();
            label->textParseType = TQTextStyleLabel::kParseControl;
            label->control = control;
            label->setAttributionBoxText({0, 3}, gfx::Font::systemFont(15),
                                         gfx::Color::whiteColor(), gfx::Color::clear(),
                                         gfx::Color::grayColor(), 7);
            label->endAddAttribution();
            gfx::RecordingContext ctx;
            label->drawLayerInto(ctx);
            for (const TQBaseStyle* s = label->rootStyle().get(); s; s = s->nextStyle().get())
                (void)s->isTouch({10, 10});
        }
    }
    return 0;
}
