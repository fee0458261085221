#include "model/items/XmlElement.h"

namespace model {

namespace {

class TreeBuilder : public LRBaseItem {
  public:
    using LRBaseItem::LRBaseItem;
    std::shared_ptr<XmlElement> root;

    void parserDidStartElement(const std::string& name, const XmlAttributes& attrs) override {
        LRBaseItem::parserDidStartElement(name, attrs);
        auto e = std::make_shared<XmlElement>();
        e->name = name;
        e->attributes = attrs;
        if (stack_.empty()) {
            root = e;
        } else {
            stack_.back()->children.push_back(e);
        }
        stack_.push_back(e.get());
    }
    void parserDidEndElement(const std::string& name) override {
        if (!stack_.empty()) stack_.pop_back();
        LRBaseItem::parserDidEndElement(name);
    }
    void parserFoundCharacters(const std::string& text) override {
        if (!stack_.empty()) stack_.back()->text += text;
    }

  private:
    std::vector<XmlElement*> stack_;
};

void collect(const XmlElement& e, std::string_view n, bool deep, XmlElementList& out) {
    for (auto& c : e.children) {
        if (c->name == n) out.push_back(c);
        if (deep) collect(*c, n, deep, out);
    }
}

}  // namespace

XmlElementList XmlElement::elementsNamed(std::string_view n, bool deep) const {
    XmlElementList out;
    collect(*this, n, deep, out);
    return out;
}

std::shared_ptr<XmlElement> parseXmlDocument(std::string bytes) {
    TreeBuilder b(std::move(bytes));
    if (!b.parse()) return nullptr;
    return b.root;
}

}  // namespace model
