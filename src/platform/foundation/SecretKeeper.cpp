/*
 * Keeps passwords in the session's Secret Service through libsecret's blocking calls. Each keeper
 * asks the session bus once whether the service is there and holds on to the answer; when it is
 * not, the other methods fail at once without calling libsecret. Entries are found by the pair of
 * store and account under one schema. Errors are logged here and reach the caller only as false or
 * nullopt.
 */
#include "platform/foundation/SecretKeeper.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

// The service's well-known name on the session bus.
constexpr const char* kSecretsName = "org.freedesktop.secrets";
// How long a call to the bus may take before the service counts as absent.
constexpr int kBusCallMs = 2000;

// libsecret matches on the schema name as well as the attributes, so changing either would leave
// passwords saved earlier unfound. The null entry ends the attribute list.
const SecretSchema* savedPasswordSchema() {
    static const SecretSchema schema = {"org.roomclient.SavedPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SecretSchemaAttributeType(0)}}};
    return &schema;
}

// Takes over the error and frees it. Null does nothing, so callers pass theirs without checking.
void logAndFree(GError* error, const char* what) {
    if (!error) return;
    RC_LOGW("SecretService: %s: %s", what, error->message);
    g_error_free(error);
}

// True when the session bus is there and the service's name is owned now.
bool serviceOnTheBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without an address GDBus would look for a bus, or try to launch one, by itself.
    if (!address || !*address) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        logAndFree(error, "no session bus");
        return false;
    }
    // The question goes to the bus daemon, not to the service, so it cannot raise a keyring
    // prompt. A reply of another type than (b) comes back as an error.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kSecretsName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusCallMs, nullptr, &error);
    bool owned = false;
    if (reply) {
        // g_variant_get writes a gboolean, which is an int, so a C++ bool would be too small here.
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        owned = has != FALSE;
        g_variant_unref(reply);
    } else {
        logAndFree(error, "cannot ask the session bus");
    }
    // Drops only this function's reference; the session connection is shared within the process.
    g_object_unref(bus);
    return owned;
}

class DesktopSecretService : public SecretKeeper {
  public:
    bool available() override {
        // Callers arriving together wait for the first one's answer. A service that starts later
        // goes unnoticed by this keeper.
        std::call_once(checked_, [this] {
            available_ = serviceOnTheBus();
            RC_LOGI("SecretService: %s", available_ ? "the session's Secret Service keeps saved "
                                                      "passwords"
                                                    : "no Secret Service in this session");
        });
        return available_;
    }

    bool store(const std::string& store, const std::string& account,
               const std::string& secret) override {
        if (!available()) return false;
        GError* error = nullptr;
        // An entry with the same store and account is replaced. The name and value pairs must end
        // with a null.
        const gboolean ok =
            secret_password_store_sync(savedPasswordSchema(), SECRET_COLLECTION_DEFAULT,
                                       "roomclient saved password", secret.c_str(), nullptr, &error,
                                       "store", store.c_str(), "account", account.c_str(), nullptr);
        logAndFree(error, "cannot store a password");
        return ok != FALSE;
    }

    std::optional<std::string> lookup(const std::string& store,
                                      const std::string& account) override {
        if (!available()) return std::nullopt;
        GError* error = nullptr;
        gchar* found =
            secret_password_lookup_sync(savedPasswordSchema(), nullptr, &error, "store",
                                        store.c_str(), "account", account.c_str(), nullptr);
        // A null result without an error just means no match, and nothing is logged for it.
        logAndFree(error, "cannot look a password up");
        if (!found) return std::nullopt;
        std::string secret(found);
        // Memory from libsecret goes back through its own function, which wipes the password
        // before releasing it.
        secret_password_free(found);
        return secret;
    }

    bool clear(const std::string& store, const std::string& account) override {
        if (!available()) return false;
        GError* error = nullptr;
        // The returned flag tells whether something was removed. It is ignored, so clearing an
        // account with no password counts as success.
        secret_password_clear_sync(savedPasswordSchema(), nullptr, &error, "store", store.c_str(),
                                   "account", account.c_str(), nullptr);
        const bool ok = error == nullptr;
        logAndFree(error, "cannot clear a password");
        return ok;
    }

  private:
    std::once_flag checked_;
    bool available_ = false;
};

}  // namespace

std::shared_ptr<SecretKeeper> desktopSecretService() {
    // Every caller shares this keeper, and with it the one answer about the service.
    static const std::shared_ptr<SecretKeeper> keeper = makeDesktopSecretService();
    return keeper;
}

std::shared_ptr<SecretKeeper> makeDesktopSecretService() {
    return std::make_shared<DesktopSecretService>();
}

}  // namespace platform
