/*
 * Loads the browser engine from a separate module at run time, so the program itself can start
 * without it. The first startEngine() call looks for the module, checks its entry and keeps the
 * outcome for the whole process; each call is then passed on to the module. libraryLoaded() stands
 * apart and only inspects what the process has loaded.
 */
#include "platform/web/WebEngineModule.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/foundation/Log.h"

namespace platform::web {

namespace {

// The folder of the running program, with its slash; empty when unknown.
std::string programFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string s(path, size_t(n));
    const auto slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

struct LoadedModule {
    const EngineModuleEntry* entry = nullptr;
};

const LoadedModule& loadedModule() {
    // Loaded once and never closed: views and callbacks of the engine may
    // outlive any one owner, and the engine's libraries do not unload cleanly.
    static LoadedModule module = [] {
        // Runs once, on first use. A failure is kept as well: an empty entry is returned from then
        // on, without another try.
        LoadedModule m;
        std::string tried;
        void* handle = nullptr;
        for (const std::string& path :
             {programFolder() + kEngineModuleFile, std::string(RC_WEB_ENGINE_MODULE_PATH)}) {
            // With the program's folder unknown, the first candidate is a bare file name, which
            // dlopen would look up in the system's library paths; only absolute paths are tried.
            if (path.empty() || path[0] != '/' || ::access(path.c_str(), R_OK) != 0) continue;
            // Every symbol bound now: a missing one fails here, not mid-page.
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            // Read at once, since a later dl call would replace the message.
            const char* why = ::dlerror();
            tried += path + ": " + (why ? why : "does not load") + "; ";
        }
        if (!handle) {
            RC_LOGE("WebEngine: the engine module does not load (%s)",
                    tried.empty() ? "not found" : tried.c_str());
            return m;
        }
        using EntryFn = const EngineModuleEntry* (*)();
        auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, kEngineModuleEntry));
        const EngineModuleEntry* entry = fn ? fn() : nullptr;
        // The version is compared before startEngine is read, so the rest of the entry is used
        // only when both sides agree on it.
        if (!entry || entry->version != kEngineModuleVersion || !entry->startEngine) {
            RC_LOGE("WebEngine: the engine module is not this program's (entry %s)",
                    entry ? "of another version" : "missing");
            return m;
        }
        m.entry = entry;
        return m;
    }();
    return module;
}

}  // namespace

std::shared_ptr<WebViewMaker> startEngine(RunLoop& loop, const WebEngineOptions& options) {
    const LoadedModule& m = loadedModule();
    // Callers must expect null when the module could not be used.
    if (!m.entry) return nullptr;
    return m.entry->startEngine(loop, options);
}

bool libraryLoaded(const std::string& fileName) {
    struct Search {
        const std::string& name;
        bool found = false;
    } search{fileName};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            const auto slash = path.rfind('/');
            const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
            // Compares only the start of the file name, so libx.so also finds libx.so.1.
            if (base.compare(0, s->name.size(), s->name) == 0) s->found = true;
            // A non-zero result ends the iteration at the first match.
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

}  // namespace platform::web
