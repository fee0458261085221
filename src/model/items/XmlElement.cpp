/*
 * Builds an element tree from parser events and walks or frees it without recursion.
 * parseXmlDocument runs a TreeBuilder, whose stack of open elements tells where each new child and
 * each piece of text belongs. Parents own their children through shared pointers, so a caller may
 * keep a subtree after the rest of the tree is gone.
 */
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
        // Text goes to the innermost open element, so <a>x<b/>y</a> gives a the text "xy".
        if (!stack_.empty()) stack_.back()->text += text;
    }

  private:
    // The open elements, innermost last. Raw pointers suffice because root, through the children
    // lists, owns each of them while parsing runs.
    std::vector<XmlElement*> stack_;
};

}  // namespace

XmlElement::~XmlElement() {
    XmlElementList pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<XmlElement> e = std::move(pending.back());
        pending.pop_back();
        // The last owner takes the children over before the element goes;
        // an element still held elsewhere keeps its subtree.
        if (e && e.use_count() == 1) {
            // The children are moved, not copied, so pending adds no owner and the use count of 1
            // stays a valid test for the next level.
            for (auto& c : e->children) pending.push_back(std::move(c));
            e->children.clear();
        }
    }
}

// Pre-order, document order, with a stack of (element, next child) in place
// of recursion.
XmlElementList XmlElement::elementsNamed(std::string_view n, bool deep) const {
    XmlElementList out;
    // The walk starts with this element as a parent, so it is never in its own result. For a(b(c),
    // d), a deep search visits b, c, d.
    std::vector<std::pair<const XmlElement*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [e, next] = stack.back();
        if (next >= e->children.size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before the emplace_back below, which may reallocate the stack and leave
        // e and next dangling. c stays valid, as it refers into the element's children and not
        // into the stack.
        const std::shared_ptr<XmlElement>& c = e->children[next++];
        if (!c) continue;
        if (c->name == n) out.push_back(c);
        if (deep) stack.emplace_back(c.get(), 0);
    }
    return out;
}

std::shared_ptr<XmlElement> parseXmlDocument(std::string bytes) {
    TreeBuilder b(std::move(bytes));
    // After a failed parse the partly built tree is freed with the builder and never handed out.
    if (!b.parse()) return nullptr;
    return b.root;
}

}  // namespace model
