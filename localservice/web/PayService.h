// The pay server of the stand-in: which packages may be bought
// ("/getPayState.php", "/getPayReady.php") and the receipt confirmation
// ("/iospayNew.php"), which checks the signature, reads the Base64 receipt of
// the fake store with its own reader, credits the buyer once per transaction
// and answers "succ" or "fail" with a reason. "/payBalance.php?user_id=N"
// (the stand-in's own, for drivers) answers the credited balance.
//
// Threads: the stand-in's serving threads; the ledger is under a mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "localservice/common/Ledger.h"
#include "localservice/web/WebStandin.h"

namespace ls::web {

struct PayServiceConfig {
    std::string productName = "LumoraIpad";  // fills "com.%s.InAppPurchase.oneExt"
    int64_t startBalance = 1000;             // every user's balance before any purchase
    // The service's accounts, shared with the other stand-ins; without, the
    // pay server keeps its own from startBalance.
    std::shared_ptr<Ledger> ledger;
};

class PayService {
  public:
    // Reasons of a "fail" answer.
    static constexpr int kReasonBadSign = 3;
    static constexpr int kReasonBadReceipt = 4;
    static constexpr int kReasonUnknownProduct = 8;

    explicit PayService(PayServiceConfig config = {});
    // Installs the responders (scripts set later still take precedence).
    void install(WebStandin& standin);

    int64_t balance(int64_t userId) const;
    // The points a package credits; 0 for an identifier that names none.
    int64_t pointsOf(const std::string& productId) const;

    Answer payState(const LoggedRequest& r) const;
    Answer payReady(const LoggedRequest& r) const;
    Answer iosPay(const LoggedRequest& r);
    Answer payBalance(const LoggedRequest& r) const;

  private:
    PayServiceConfig config_;
    std::map<std::string, int64_t> points_;
    mutable platform::Mutex mutex_;
    const std::shared_ptr<Ledger> ledger_;
    std::map<std::string, int64_t> credited_ GUARDED_BY(mutex_);  // transaction -> user
};

// Base64 to bytes (standard alphabet, "=" padding); false on any other byte.
bool decodeBase64(const std::string& text, std::string* out);

}  // namespace ls::web
