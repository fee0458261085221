// The rich text's test environment: fixed-width measuring, bundle pictures
// and Documents files by name and size, a recorded download service, its own
// notification centre, and the face list {face_smile: "/wx"}.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/room/richtext/TQBaseStyle.h"
#include "app/room/richtext/TQTextMeasurer.h"
#include "app/room/richtext/TQTextStyleEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gfx/Image.h"

namespace rttest {

inline constexpr const char* kHost = "http://emotions.test";

class FakeEnvironment : public TQTextStyleEnvironment {
  public:
    TQFixedMeasurer fixed;
    TQTextMeasurer* measuring = &fixed;
    // "name.type" -> size.
    std::map<std::string, gfx::Size> bundle;
    // Documents file name -> size.
    std::map<std::string, gfx::Size> documents;
    std::vector<std::pair<std::string, int32_t>> requests;
    platform::NotificationCenter center;
    model::ChatFaceList faces{{"face_smile", "/wx"}, {"face_cry", "/ku"}};

    TQTextMeasurer& measurer() override { return *measuring; }
    gfx::ImagePtr bundleImage(const std::string& name, const std::string& type) override {
        auto it = bundle.find(name + "." + type);
        if (name.empty() || type.empty() || it == bundle.end()) return nullptr;
        return picture(it->second, name);
    }
    std::optional<std::string> pathAtDocument(const std::string& name) override {
        if (!documents.count(name)) return std::nullopt;
        return "/documents/" + name;
    }
    gfx::ImagePtr imageAtPath(const std::string& path) override {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        auto it = documents.find(name);
        return it == documents.end() ? nullptr : picture(it->second, name);
    }
    const model::ChatFaceList& chatFaceList() override { return faces; }
    std::string emotionsHost() override { return kHost; }
    void addDownImageWithImageUrl(const std::string& url, int32_t saveType) override {
        requests.emplace_back(url, saveType);
    }
    platform::NotificationCenter& notifications() override { return center; }

    static gfx::ImagePtr picture(gfx::Size s, const std::string& name) {
        return gfx::Image::create(int(s.width), int(s.height))->named(name);
    }
};

// The pieces of a chain, one describe() line each.
inline std::vector<std::string> pieces(const TQBaseStyle* root) {
    std::vector<std::string> out;
    for (const TQBaseStyle* s = root; s; s = s->nextStyle().get()) out.push_back(s->describe());
    return out;
}

}  // namespace rttest
