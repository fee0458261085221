// Passwords for the web interfaces, encrypted with the service's RSA public
// key (one raw block, no padding) and written as Base64 with line breaks.
// The key is read from its PEM file on every call. No state: any thread.
// Every failure answers the empty text; callers send nothing then.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Settings.h"

namespace model {

inline constexpr size_t kPlainBlockSize = 1024;
using PlainBlock = std::array<unsigned char, kPlainBlockSize>;

// Zeros with the password's UTF-8 bytes at the start (at most 1024).
PlainBlock makePlainBlock(std::string_view password);

// Base64 with CR LF after every 76 characters of full groups.
std::string Base64EncodeLines76(const unsigned char* bytes, size_t count);

// The Base64 text of the first k bytes of the block encrypted with the key in
// the file (k the key's size, at most 1024); empty on any failure, and at
// once for an empty path or an empty password.
std::string RsaPublicEncryptFromKeyFile(const std::string& keyPath, const PlainBlock& block);

std::string getRSApass(std::string_view password, const std::string& keyPath);

// The encrypted password as a form value: getRSApass() percent-escaped so
// that a form decoder gives back the Base64 text exactly (CR LF as %0D%0A,
// "+", "/" and "=" escaped too). The web layer inserts it as it is, without
// escaping it again. Empty when the encryption fails.
std::string getCurrentPassRSApass(std::string_view password, const std::string& keyPath);

// The key file named by the settings.
std::string passwordKeyFile(const platform::Settings& settings);

}  // namespace model
