// Answers of the other web services for the demo, the drivers and the tests:
// the user-space pages, the prize game, the pay checks, the roses and the
// site picture. The password form ("pws") and the rose messages ("msg") are
// decrypted with the test key's private half and checked against the user's
// password; the game's signature is checked by the stand-in itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "localservice/common/Ledger.h"
#include "localservice/web/WebStandin.h"

namespace ls::web {

struct OtherServicesConfig {
    // The private key (PEM) of the key file the client encrypts with.
    std::string rsaPrivateKeyPem;  // empty: the built-in test key
    // The logged-in user's password the encrypted fields must carry; empty:
    // any password that decrypts is taken.
    std::string userPassword = "local-pass";
    std::string pictureBase = "http://127.0.0.1:8080";
    // The service's accounts the prize game charges and credits; without,
    // the game keeps its own.
    std::shared_ptr<Ledger> ledger;
};

// Installs the responders (scripts set later still take precedence).
void installOtherServices(WebStandin& standin, const OtherServicesConfig& config);

// The 24 pages under "/m/Controller/".
extern const char* const kSpacePages[24];

// The text of Base64 blocks of raw RSA (line breaks anywhere), each block
// decrypted and its zero fill dropped, joined; nullopt when a block does not
// decode or decrypt.
std::optional<std::string> decryptRsaBlocks(const std::string& text, const std::string& privatePem);

// The picture the site announces (a small PNG) and its file name.
const std::string& sitePicture();

}  // namespace ls::web
