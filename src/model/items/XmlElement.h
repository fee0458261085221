// One element of an XML answer with its attributes, its text and its
// children: what the hall services hand to the items' initWithXML()
// initialisers. Built by the event parser of LRBaseItem, so it parses as
// safely (no network, no DTD, no entity expansion).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/items/LRBaseItem.h"

namespace model {

struct XmlElement {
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
