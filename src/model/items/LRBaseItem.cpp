#include "model/items/LRBaseItem.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/Log.h"

namespace {

std::string xmlText(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Without entity substitution the parser hands attribute values over with
// every "&" of a reference written as "&#38;"; that escaping is undone here,
// so "1 &amp; 2" reads "1 & 2".
std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
    std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            out += '&';
            i += 5;
        } else {
            out += raw[i++];
        }
    }
    return out;
}

}  // namespace

struct LRBaseItemSax {
    static LRBaseItem* item(void* ctx) { return static_cast<LRBaseItem*>(ctx); }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                             int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        LRBaseItem* self = item(ctx);
        if (self->stopped_) return;
        if (++self->depth_ > LRBaseItem::kMaxElementDepth) {
            self->tooDeep_ = true;
            self->stop();
            return;
        }
        model::XmlAttributes attrs;
        for (int i = 0; i < nbAttributes && attributes; ++i) {
            const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
            if (!a[0] || !a[3] || !a[4] || a[4] < a[3]) continue;
            attrs.emplace(xmlText(a[0]), attributeValue(a[3], a[4]));
        }
        self->flushText();
        if (self->stopped_) return;
        self->parserDidStartElement(xmlText(localname), attrs);
    }

    static void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri) {
        LRBaseItem* self = item(ctx);
        if (self->stopped_) return;
        --self->depth_;
        self->flushText();
        if (self->stopped_) return;
        self->parserDidEndElement(xmlText(localname));
    }

    static void characters(void* ctx, const xmlChar* ch, int len) {
        LRBaseItem* self = item(ctx);
        if (self->stopped_ || len <= 0) return;
        self->pendingText_.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
    }

    static void silent(void*, const char*, ...) {}
    static void structuredError(void*, const xmlError*) {}
};

void LRBaseItem::flushText() {
    if (pendingText_.empty()) return;
    std::string text;
    text.swap(pendingText_);
    parserFoundCharacters(text);
}

void LRBaseItem::parserDidStartElement(const std::string& name, const model::XmlAttributes&) {
    elementName_ = name;
}

void LRBaseItem::parserDidEndElement(const std::string&) {
    elementName_.reset();
}

namespace {

xmlSAXHandler makeSax() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &LRBaseItemSax::startElement;
    sax.endElementNs = &LRBaseItemSax::endElement;
    sax.characters = &LRBaseItemSax::characters;
    sax.cdataBlock = &LRBaseItemSax::characters;
    sax.warning = &LRBaseItemSax::silent;
    sax.error = &LRBaseItemSax::silent;
    sax.serror = reinterpret_cast<xmlStructuredErrorFunc>(&LRBaseItemSax::structuredError);
    return sax;
}

// One push parser per thread, reset between documents: making a context
// (its input buffer, its name dictionary) cost more than parsing a typical
// answer. It is made anew after a number of documents, or when its
// dictionary of names grew large, so hostile names cannot pile up in it.
class ThreadParser {
  public:
    static constexpr int kDocumentsPerContext = 256;
    static constexpr size_t kMaxDictionaryNames = 20000;

    ~ThreadParser() { drop(); }
    // A context ready for a new document with item as its delegate; null
    // when the thread's parser is in use (a parse inside a callback): the
    // caller then makes one of its own.
    xmlParserCtxtPtr take(void* item) {
        if (busy_) return nullptr;
        if (ctxt_ &&
            (uses_ >= kDocumentsPerContext || xmlDictSize(ctxt_->dict) > int(kMaxDictionaryNames)))
            drop();
        if (!ctxt_) {
            xmlSAXHandler sax = makeSax();
            ctxt_ = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
            if (!ctxt_) return nullptr;
        } else if (xmlCtxtResetPush(ctxt_, nullptr, 0, nullptr, nullptr) != 0) {
            drop();
            return take(item);
        }
        ctxt_->userData = item;
        xmlCtxtUseOptions(ctxt_, kOptions);
        ++uses_;
        busy_ = true;
        return ctxt_;
    }
    void give(xmlParserCtxtPtr ctxt) {
        if (ctxt != ctxt_) return;
        if (ctxt_->myDoc) {
            xmlFreeDoc(ctxt_->myDoc);
            ctxt_->myDoc = nullptr;
        }
        ctxt_->userData = nullptr;
        busy_ = false;
    }
    static constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

  private:
    void drop() {
        if (ctxt_) xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
        uses_ = 0;
    }
    xmlParserCtxtPtr ctxt_ = nullptr;
    int uses_ = 0;
    bool busy_ = false;
};

thread_local ThreadParser threadParser;

}  // namespace

bool LRBaseItem::parse() {
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    RC_LOGD("parse=========");
    const std::string data = receivedData.get();
    elementName_.reset();
    pendingText_.clear();
    stopped_ = false;
    depth_ = 0;
    tooDeep_ = false;
    if (data.empty()) return false;

    xmlParserCtxtPtr ctxt = threadParser.take(this);
    const bool own = ctxt == nullptr;
    if (own) {
        xmlSAXHandler sax = makeSax();
        ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!ctxt) {
            RC_LOGE("LRBaseItem::parse: no parser");
            return false;
        }
        xmlCtxtUseOptions(ctxt, ThreadParser::kOptions);
    }
    parser_ = ctxt;
    // Fed in chunks: the length never has to fit an int, and an element's
    // text may arrive in several pieces, which the item joins.
    constexpr size_t kChunk = 64 * 1024;
    int rc = 0;
    size_t off = 0;
    while (rc == 0 && !stopped_ && off < data.size()) {
        const size_t n = std::min(kChunk, data.size() - off);
        rc = xmlParseChunk(ctxt, data.data() + off, static_cast<int>(n), 0);
        off += n;
    }
    if (rc == 0 && !stopped_) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool ok = rc == 0 && !stopped_ && ctxt->wellFormed;
    parser_ = nullptr;
    if (own) {
        if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
    } else {
        threadParser.give(ctxt);
    }
    pendingText_.clear();
    if (tooDeep_)
        RC_LOGW("LRBaseItem::parse: the answer nests elements deeper than %d; dropped",
                kMaxElementDepth);
    else if (!ok && !stopped_)
        RC_LOGI("LRBaseItem::parse: the answer is not well-formed XML");
    return ok;
}

void LRBaseItem::stop() {
    stopped_ = true;
    if (parser_) xmlStopParser(static_cast<xmlParserCtxtPtr>(parser_));
}

std::optional<std::string> attributeOf(const model::XmlAttributes& attributes,
                                       std::string_view name) {
    auto it = attributes.find(std::string(name));
    if (it == attributes.end()) return std::nullopt;
    return it->second;
}
