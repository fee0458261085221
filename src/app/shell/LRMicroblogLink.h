// The micro-blog client's delegate: what it reports goes to the account
// bridge (the login with its token, the log-out, a cancel or a failure), and
// its token is kept in the credential store through the bridge. Main loop.
#pragma once

#include <memory>

#include "services/account/LROMGWebClientManager.h"
#include "services/microblog/KarvoTolvi.h"

class LRMicroblogLink : public services::microblog::KarvoTolviDelegate {
    using KarvoTolvi = services::microblog::KarvoTolvi;
    using KarvoTolviError = services::microblog::KarvoTolviError;

  public:
    // The bridge is made after the micro-blog client (it holds the client's
    // steps), so it is handed over afterwards.
    void setAccount(std::weak_ptr<LROMGWebClientManager> account) { account_ = std::move(account); }

    void karvotolviDidLogIn(KarvoTolvi& client) override {
        auto a = account_.lock();
        if (!a) return;
        const std::string user = client.userID().value_or("");
        const std::string token = client.accessToken().value_or("");
        a->storeAuthData(token, double(client.expirationDate().value_or(0)) / 1000, user,
                         client.refreshToken().value_or(""));
        a->karvotolviDidLogIn(user, token);
    }
    void karvotolviDidLogOut(KarvoTolvi&) override {
        if (auto a = account_.lock()) a->karvotolviDidLogOut();
    }
    void karvotolviLogInDidCancel(KarvoTolvi&) override {
        if (auto a = account_.lock()) a->karvotolviLogInDidCancel();
    }
    void logInDidFailWithError(KarvoTolvi&, const KarvoTolviError&) override {
        if (auto a = account_.lock()) a->logInDidFailWithError();
    }
    void accessTokenInvalidOrExpired(KarvoTolvi&, const KarvoTolviError&) override {
        if (auto a = account_.lock()) a->accessTokenInvalidOrExpired();
    }

  private:
    std::weak_ptr<LROMGWebClientManager> account_;
};
