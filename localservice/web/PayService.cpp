#include "localservice/web/PayService.h"

#include <cstdlib>

namespace ls::web {

namespace {

Answer plainJson(const std::string& body) {
    Answer a;
    a.body = body;
    a.contentType = "application/json";
    return a;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The text value of "key":"value" in a flat JSON text; empty when absent.
std::string flatField(const std::string& text, const std::string& key) {
    const std::string marker = "\"" + key + "\":\"";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    const size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

bool decimalId(const std::string& s, int64_t* out) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

std::string failAnswer(const std::string& t, int reason, const std::string& content) {
    return "{\"transaction_id\":" + quoted(t) +
           ",\"result\":\"fail\",\"reason\":" + std::to_string(reason) +
           ",\"reason_content\":" + quoted(content) + "}";
}

}  // namespace

bool decodeBase64(const std::string& text, std::string* out) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out->clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return false;  // data after padding
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(char((acc >> bits) & 0xFF));
        }
    }
    return padding <= 2 && (text.size() % 4) == 0;
}

PayService::PayService(PayServiceConfig config)
    : config_(std::move(config)),
      ledger_(config_.ledger ? config_.ledger : std::make_shared<Ledger>(config_.startBalance)) {
    const struct {
        const char* suffix;
        int64_t points;
    } packages[] = {{"oneExt", 8820},    {"twoExt", 28280},   {"threeExt", 68000},
                    {"fourExt", 148000}, {"fiveExt", 182280}, {"sixExt", 498960}};
    for (const auto& p : packages)
        points_["com." + config_.productName + ".InAppPurchase." + p.suffix] = p.points;
}

int64_t PayService::pointsOf(const std::string& productId) const {
    auto it = points_.find(productId);
    return it == points_.end() ? 0 : it->second;
}

int64_t PayService::balance(int64_t userId) const {
    return ledger_->balance(userId);
}

void PayService::install(WebStandin& standin) {
    standin.respond("/getPayState.php", [this](const LoggedRequest& r) { return payState(r); });
    standin.respond("/getPayReady.php", [this](const LoggedRequest& r) { return payReady(r); });
    standin.respond("/iospayNew.php", [this](const LoggedRequest& r) { return iosPay(r); });
    standin.respond("/payBalance.php", [this](const LoggedRequest& r) { return payBalance(r); });
}

Answer PayService::payState(const LoggedRequest& r) const {
    if (r.signatureOk != true) return plainJson("{\"list\":[]}");
    std::string list;
    for (const auto& [id, points] : points_) list += (list.empty() ? "" : ",") + quoted(id);
    return plainJson("{\"list\":[" + list + "]}");
}

Answer PayService::payReady(const LoggedRequest& r) const {
    if (r.signatureOk != true)
        return plainJson("{\"reason_type\":1,\"reason_content\":\"签名错误\"}");
    if (pointsOf(r.value("product_id").value_or("")) == 0)
        return plainJson("{\"reason_type\":2,\"reason_content\":\"该档次暂不能充值\"}");
    return plainJson("{\"reason_type\":0,\"reason_content\":\"\"}");
}

Answer PayService::iosPay(const LoggedRequest& r) {
    const std::string t = r.value("transaction_id").value_or("");
    if (r.signatureOk != true) return plainJson(failAnswer(t, kReasonBadSign, "签名错误"));
    int64_t user = 0;
    if (!decimalId(r.value("userid").value_or(""), &user) || user == 0)
        return plainJson(failAnswer(t, kReasonBadSign, "用户错误"));
    std::string receipt;
    if (!decodeBase64(r.value("receipt").value_or(""), &receipt))
        return plainJson(failAnswer(t, kReasonBadReceipt, "收据无法读取"));
    if (flatField(receipt, "transaction-id") != t || t.empty())
        return plainJson(failAnswer(t, kReasonBadReceipt, "收据与订单不符"));
    const int64_t points = pointsOf(flatField(receipt, "product-id"));
    if (points == 0) return plainJson(failAnswer(t, kReasonUnknownProduct, "未知档次"));
    bool fresh = false;
    {
        platform::MutexLock lock(mutex_);
        fresh = credited_.emplace(t, user).second;
    }
    // Each transaction credits once.
    const int64_t now = fresh ? ledger_->credit(user, points) : ledger_->balance(user);
    return plainJson("{\"transaction_id\":" + quoted(t) +
                     ",\"result\":\"succ\",\"reason\":0,\"reason_content\":\"\",\"balance\":" +
                     std::to_string(now) + "}");
}

Answer PayService::payBalance(const LoggedRequest& r) const {
    int64_t user = 0;
    if (!decimalId(r.value("user_id").value_or(""), &user)) {
        Answer a = plainJson("{\"error\":\"user_id\"}");
        a.status = 400;
        return a;
    }
    return plainJson("{\"user_id\":" + std::to_string(user) +
                     ",\"balance\":" + std::to_string(balance(user)) + "}");
}

}  // namespace ls::web
