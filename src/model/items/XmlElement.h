// One element of an XML answer with its attributes, its text and its
// children: what the hall services hand to the items' initWithXML()
// initialisers. Built by the event parser of LRBaseItem, so it parses as
// safely (no network, no DTD, no entity expansion, no nesting deeper than
// LRBaseItem::kMaxElementDepth). Nothing here recurses over the tree: the
// walks keep their own stack, and an element frees its descendants one by one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/items/LRBaseItem.h"

namespace model {

struct XmlElement {
    XmlElement() = default;
    // Takes the descendants apart one level at a time instead of letting
    // each child's destructor free its own children, so a deep tree cannot
    // exhaust the stack.
    ~XmlElement();
    XmlElement(const XmlElement&) = default;
    XmlElement(XmlElement&&) = default;
    XmlElement& operator=(const XmlElement&) = default;
    XmlElement& operator=(XmlElement&&) = default;

    std::string name;
    XmlAttributes attributes;
    std::string text;  // the element's own text, every piece joined
    std::vector<std::shared_ptr<XmlElement>> children;

    std::optional<std::string> attribute(std::string_view key) const {
        return attributeOf(attributes, key);
    }
    // The attribute's text, "" when absent (how an absent attribute reads).
    std::string attributeText(std::string_view key) const {
        return attribute(key).value_or(std::string());
    }
    // Children with that name, in document order; every descendant when deep.
    std::vector<std::shared_ptr<XmlElement>> elementsNamed(std::string_view n,
                                                           bool deep = false) const;
};

using XmlElementList = std::vector<std::shared_ptr<XmlElement>>;

// The root element of a document; nullptr when it is not well-formed XML.
std::shared_ptr<XmlElement> parseXmlDocument(std::string bytes);

}  // namespace model
