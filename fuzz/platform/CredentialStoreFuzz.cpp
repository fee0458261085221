// The credentials file as the store reads it (entries sealed with the key
// that the seeds were made with, clear-text ones of older versions, damaged
// ones); a clear-text file is rewritten at once, as on a first read.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzFile.h"
#include "fuzz/platform/FuzzKeys.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    static const std::string path = fuzzfile::path("credentials.json");
    static const std::string key = [] {
        const std::string k = fuzzfile::path("credentials.key");
        fuzzfile::write(k, fuzzkeys::kCredentialsKey, sizeof fuzzkeys::kCredentialsKey - 1);
        return k;
    }();
    if (!fuzzfile::write(path, data, size)) return 0;
    platform::CredentialStore store(path, key);
    // The accounts the file names, and a few it may not. Each secret read is
    // a secret of the log; they are forgotten again, or every input would
    // add to what each log line is masked against.
    const auto doc =
        platform::parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> accounts = {"alice", "", "guest"};
    if (doc.is_object() && doc.contains("credentials") && doc["credentials"].is_object())
        for (const auto& [account, value] : doc["credentials"].items()) accounts.push_back(account);
    for (const auto& account : accounts)
        if (auto secret = store.get(account)) platform::unregisterSecret(*secret);
    return 0;
}
