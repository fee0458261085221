// The root of the model items: the raw bytes of a web interface's answer and
// an event-driven XML parser run over them with the item as its delegate.
// Subclasses built from XML answers override the callbacks and fill their
// fields element by element.
//
// Text delivery: the parser may hand an element's text over in pieces (split
// at entities such as "&amp;" or at buffer boundaries). The item collects the
// pieces and calls parserFoundCharacters() once with the whole text, before
// the next start or end tag; so "A &amp; B" arrives as "A & B".
//
// Safety: the parser never reads the network, loads no external DTD and
// expands no entity besides the predefined and character references. A
// document nested deeper than kMaxElementDepth elements is refused (parse()
// is false, with a log line) at the first element past it, so no reader of
// the elements, nor the parser itself, walks an unbounded depth.
//
// Threads: parse() runs synchronously on the calling thread; stop() may be
// called from a callback of the same parse. One parse at a time per item.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/items/ItemConventions.h"

namespace model {
using XmlAttributes = std::map<std::string, std::string>;
}

class LRBaseItem : public std::enable_shared_from_this<LRBaseItem> {
  public:
    // Deepest element nesting read; the service's answers nest a few levels.
    static constexpr int kMaxElementDepth = 256;

    LRBaseItem() = default;
    explicit LRBaseItem(std::string data) : receivedData(std::move(data)) {}
    virtual ~LRBaseItem() = default;
    LRBaseItem(const LRBaseItem&) = delete;
    LRBaseItem& operator=(const LRBaseItem&) = delete;

    // The bytes to parse.
    model::Property<std::string> receivedData;

    void initWithData(std::string data) { receivedData.set(std::move(data)); }

    // Runs the parser over receivedData; true when the document was parsed to
    // its end (false when it is not well-formed, empty, or stop() ended it).
    bool parse();
    // Aborts the running parse (from one of its callbacks).
    void stop();

    // Name of the element whose start tag was seen last; nil after an end tag.
    model::OptionalText elementName() const { return elementName_; }

    // Parser callbacks. Overrides call these base versions first (start) or
    // last (end), which keep elementName.
    virtual void parserDidStartElement(const std::string& name,
                                       const model::XmlAttributes& attributes);
    virtual void parserDidEndElement(const std::string& name);
    // The whole text seen since the last tag; nothing here.
    virtual void parserFoundCharacters(const std::string& text) {}

  private:
    friend struct LRBaseItemSax;
    void flushText();

    // Parse state; touched only by the thread running parse().
    model::OptionalText elementName_;
    std::string pendingText_;
    void* parser_ = nullptr;  // the running parse's libxml2 context
    bool stopped_ = false;
    int depth_ = 0;  // elements open at this point of the document
    bool tooDeep_ = false;
};

// Looks up an attribute; nullopt when absent.
std::optional<std::string> attributeOf(const model::XmlAttributes& attributes,
                                       std::string_view name);
