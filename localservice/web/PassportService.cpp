/*
 * Runs account registration behind a picture code. captcha() draws a random code, files it in
 * codes_ under a new session value and sends that value as a cookie with the picture;
 * registration() finds the code again through the cookie, compares it with what was typed and,
 * when all checks pass, adds an account and spends the code. Codes, accounts and the random
 * generator are used under one mutex. The remaining readers let a caller learn the code without
 * reading the picture.
 */
#include "localservice/web/PassportService.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ls::web {

namespace {

// Letters and digits a person does not mistake for one another.
constexpr const char kCodeLetters[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr int kNoiseLines = 6;
constexpr double kCodeFontSize = 30;

// Cairo delivers the PNG in several pieces, so each one is appended to the string behind closure.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The cast matters: toupper() is undefined for negative values, which a plain char above 127 can
// be.
std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The code field has two uses: a small error number, or the new user's id on success. The message
// goes in unescaped, so it must contain no quotes or backslashes.
Answer json(int64_t code, const std::string& message) {
    Answer a;
    a.contentType = "application/json";
    a.body = "{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}";
    return a;
}

// The value of one cookie of a Cookie header ("a=1; b=2").
std::optional<std::string> cookieValue(const std::optional<std::string>& header,
                                       const std::string& name) {
    if (!header) return std::nullopt;
    size_t at = 0;
    while (at < header->size()) {
        size_t end = header->find(';', at);
        if (end == std::string::npos) end = header->size();
        std::string piece = header->substr(at, end - at);
        // For "a=1; b=2" the second piece is " b=2" and loses its leading space before the name is
        // compared. A blank piece is made empty first, because substr() would throw on npos.
        const size_t first = piece.find_first_not_of(' ');
        piece = first == std::string::npos ? std::string() : piece.substr(first);
        // The piece is split at its first '=', so a value may itself contain one.
        const size_t eq = piece.find('=');
        if (eq != std::string::npos && piece.substr(0, eq) == name) return piece.substr(eq + 1);
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

PassportService::PassportService(PassportConfig config) : config_(std::move(config)) {
    platform::MutexLock lock(mutex_);
    random_.seed(std::random_device{}());
}

std::string PassportService::captchaPng(const std::string& code) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCaptchaWidth, kCaptchaHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.96, 0.94, 0.86);
    cairo_paint(cr);
    // Noise lines, from the code itself so that a code always looks alike.
    unsigned seed = 0;
    // Unsigned arithmetic wraps without error, so any length works. "AB" gives 65, then 65 * 31 +
    // 66 = 2081.
    for (char c : code) seed = seed * 31 + static_cast<unsigned char>(c);
    for (int i = 0; i < kNoiseLines; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double y0 = double(seed % kCaptchaHeight);
        seed = seed * 1103515245u + 12345u;
        const double y1 = double(seed % kCaptchaHeight);
        // Over the six lines red climbs from 0.55 to 0.80 and blue falls from 0.75 to 0.50. More
        // than ten lines would take red above 1.
        cairo_set_source_rgb(cr, 0.55 + 0.05 * i, 0.6, 0.75 - 0.05 * i);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 0, y0);
        cairo_line_to(cr, kCaptchaWidth, y1);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kCodeFontSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, code.c_str(), &extents);
    cairo_set_source_rgb(cr, 0.15, 0.2, 0.45);
    // The bearings are the distance from the drawing origin to the ink, so subtracting them
    // centres the visible letters. In a picture 120 wide, ink 80 wide with a bearing of 2 puts the
    // origin at 20 - 2 = 18 and the ink from 20 to 100.
    cairo_move_to(cr, (kCaptchaWidth - extents.width) / 2 - extents.x_bearing,
                  (kCaptchaHeight - extents.height) / 2 - extents.y_bearing);
    cairo_show_text(cr, code.c_str());
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    return png;
}

Answer PassportService::captcha() {
    std::string session, code;
    {
        // The lock covers choosing and storing the code. The drawing below works on local copies,
        // so it does not hold up other requests.
        platform::MutexLock lock(mutex_);
        // sizeof counts the terminating zero and the upper bound is inclusive, hence minus 2: 31
        // letters give indexes 0 to 30.
        std::uniform_int_distribution<size_t> pick(0, sizeof kCodeLetters - 2);
        for (size_t i = 0; i < kCodeLength; ++i) code.push_back(kCodeLetters[pick(random_)]);
        char value[32];
        // The counter keeps sessions distinct; the random tail alone could repeat.
        std::snprintf(value, sizeof value, "v%08x%04x", ++sessions_, unsigned(random_() & 0xffffu));
        session = value;
        codes_[session] = code;
        lastSession_ = session;
    }
    Answer a;
    a.contentType = "image/png";
    a.body = captchaPng(code);
    a.headers.emplace_back("Set-Cookie",
                           std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
    return a;
}

Answer PassportService::registration(const LoggedRequest& r) {
    const std::string name = r.value("account").value_or("");
    const std::string password = r.value("password").value_or("");
    const std::string nick = r.value("nick_nm").value_or("");
    const std::string vcode = r.value("vcode").value_or("");
    const auto session = cookieValue(r.header("Cookie"), kSessionCookie);
    // Held to the end, so two requests for the same name cannot both find it free.
    platform::MutexLock lock(mutex_);
    auto code = session ? codes_.find(*session) : codes_.end();
    // A missing cookie and an unknown session look alike here. The stored code is in capitals, so
    // raising the typed one makes "ab2c" match "AB2C".
    if (code == codes_.end() || vcode.empty() || upper(vcode) != code->second)
        return json(10, "验证码错误");
    // Refusals from here on leave the code in place, so the form can be sent again with the same
    // picture.
    if (nick.empty()) return json(4, "昵称为空");
    if (password.empty()) return json(5, "密码为空");
    const bool taken = std::find(config_.takenNames.begin(), config_.takenNames.end(), name) !=
                           config_.takenNames.end() ||
                       std::any_of(accounts_.begin(), accounts_.end(),
                                   [&](const Account& a) { return a.name == name; });
    if (taken) return json(3, "用户名被占用");
    // A reserved word counts anywhere inside the nick. An empty entry in the list would match
    // every nick.
    for (const auto& word : config_.reservedWords)
        if (nick.find(word) != std::string::npos) return json(6, "昵称含有保留词语");
    // Accounts are only added, so the size gives the next free id: with firstUserId 1000 the
    // accounts get 1000, 1001 and so on.
    const int64_t id = config_.firstUserId + int64_t(accounts_.size());
    accounts_.push_back({name, password, nick, id});
    codes_.erase(code);  // used up
    return json(id, "注册成功");
}

void PassportService::install(WebStandin& standin) {
    standin.respond(kCaptchaPath, [this](const LoggedRequest&) { return captcha(); });
    standin.respond(kRegisterPath, [this](const LoggedRequest& r) { return registration(r); });
}

std::optional<std::string> PassportService::codeOf(const std::string& session) const {
    platform::MutexLock lock(mutex_);
    auto it = codes_.find(session);
    if (it == codes_.end()) return std::nullopt;
    return it->second;
}

std::string PassportService::lastSession() const {
    platform::MutexLock lock(mutex_);
    return lastSession_;
}

// Empty before the first picture and after the code is used up. Session and code are read under
// one lock, so they belong together even while new pictures are being served.
std::string PassportService::lastCode() const {
    platform::MutexLock lock(mutex_);
    auto it = codes_.find(lastSession_);
    return it == codes_.end() ? std::string() : it->second;
}

std::vector<PassportService::Account> PassportService::accounts() const {
    platform::MutexLock lock(mutex_);
    return accounts_;
}

}  // namespace ls::web
