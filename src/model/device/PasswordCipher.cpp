/*
 * Turns a password into the text that a web request carries. The password goes into a zero-filled
 * block, the block is encrypted with the RSA key read from a PEM file, the result is written as
 * Base64 in 76-character lines, and for form use that text is percent-escaped. An early failure
 * becomes an empty string, which the later steps pass on unchanged, so a caller need only test the
 * final text for emptiness.
 */
#include "model/device/PasswordCipher.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "model/device/DeviceSettingKeys.h"

namespace model {
namespace {

struct FileCloser {
    // unique_ptr runs its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Unreserved characters stay; everything else is escaped.
std::string formEscape(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 could be negative
        // and c >> 4 would index before the table. As unsigned it gives "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

PlainBlock makePlainBlock(std::string_view password) {
    PlainBlock block{};
    size_t n = std::min(password.size(), block.size());
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(password[i]);
    return block;
}

std::string Base64EncodeLines76(const unsigned char* bytes, size_t count) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // 57 input bytes fill one 76-character line, hence two more characters for each 57. For 256
    // bytes this reserves 341 + 8 + 4 = 353, and 352 are written.
    out.reserve(count * 4 / 3 + count / 57 * 2 + 4);
    size_t groups = count / 3;
    size_t onLine = 0;
    for (size_t g = 0; g < groups; ++g) {
        uint32_t v =
            uint32_t{bytes[3 * g]} << 16 | uint32_t{bytes[3 * g + 1]} << 8 | bytes[3 * g + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
        onLine += 4;
        // Only full groups count towards a line: 57 bytes end with CR LF, while 56 bytes give 72 +
        // 4 characters and no break.
        if (onLine == 76) {
            out += "\r\n";
            onLine = 0;
        }
    }
    size_t rest = count - groups * 3;
    if (rest == 2) {
        uint32_t v = uint32_t{bytes[3 * groups]} << 16 | uint32_t{bytes[3 * groups + 1]} << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    } else if (rest == 1) {
        // One byte left yields two characters and two pads: 0x4D becomes indexes 19 and 16, so
        // "TQ==".
        uint32_t v = uint32_t{bytes[3 * groups]} << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    }
    return out;
}

std::string RsaPublicEncryptFromKeyFile(const std::string& keyPath, const PlainBlock& block) {
    // The block carries no length, so a zero first byte is what marks an empty password.
    if (keyPath.empty() || block[0] == 0) return std::string();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(keyPath.c_str(), "rb"));
    if (!file) return std::string();
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::string();
    int k = EVP_PKEY_get_size(key.get());
    // The encryption below reads k bytes from the block, so a larger key would read past its end.
    if (k <= 0 || static_cast<size_t>(k) > kPlainBlockSize) return std::string();
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0)
        return std::string();
    std::vector<unsigned char> out(static_cast<size_t>(k) + 1, 0);
    size_t outLen = out.size();
    // Without padding the input must be exactly k bytes and, as a big-endian number, smaller than
    // the modulus; otherwise the call fails and the answer is empty.
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &outLen, block.data(), static_cast<size_t>(k)) <= 0)
        return std::string();
    return Base64EncodeLines76(out.data(), outLen);
}

std::string getRSApass(std::string_view password, const std::string& keyPath) {
    return RsaPublicEncryptFromKeyFile(keyPath, makePlainBlock(password));
}

std::string getCurrentPassRSApass(std::string_view password, const std::string& keyPath) {
    return formEscape(getRSApass(password, keyPath));
}

std::string passwordKeyFile(const platform::Settings& settings) {
    return settings.getString(device_settings::kPasswordKeyFile,
                              device_settings::kPasswordKeyFileDefault);
}

}  // namespace model
