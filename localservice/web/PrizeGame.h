// The prize game of the web stand-in ("/eggmobile/"): one egg per user, kept
// here. The state page tells the egg's grade, value, the strike's price and
// the highest grade; a strike costs the price from the user's game balance
// and takes the next outcome of a script (the same for every user, each user
// reading it from its own start); a cash-in credits the egg's value and
// starts a new white egg. Answers are JSON objects of texts, as the service
// sends them, and every page wants a good signature.
//
// Any thread (the stand-in answers on its own threads).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "localservice/common/Ledger.h"
#include "localservice/web/WebStandin.h"
#include "platform/foundation/Mutex.h"

namespace ls::web {

struct PrizeGameConfig {
    int maxEgg = 10;
    int64_t price = 10;  // J点 a strike
    int64_t startBalance = 100000;
    // The service's accounts, shared with the other stand-ins; without, the
    // game keeps its own from startBalance.
    std::shared_ptr<Ledger> ledger;
    // Strike outcomes in turn, repeated: '+' the egg rises a grade, '-' it
    // falls back a grade, '0' it falls to grade 0 (broken), '$' the balance
    // is too low (nothing is charged).
    std::string outcomes = "++-++++-+0";
};

class PrizeGame {
  public:
    explicit PrizeGame(PrizeGameConfig config = {});

    // The egg's value at a grade (0 for the white egg).
    int64_t valueOf(int grade) const;
    int grade(int64_t userId) const;
    int64_t balance(int64_t userId) const;
    // A new script; every user reads it from its start.
    void setOutcomes(const std::string& outcomes);

    Answer state(const LoggedRequest& request);
    Answer strike(const LoggedRequest& request);
    Answer cashIn(const LoggedRequest& request);

  private:
    struct Egg {
        int grade = 0;
        bool rose = false;  // the last strike rose
        size_t next = 0;    // the next outcome of the script
    };
    Egg& eggOf(int64_t userId) REQUIRES(mutex_);

    const PrizeGameConfig config_;
    const std::shared_ptr<Ledger> ledger_;
    mutable platform::Mutex mutex_;
    std::string outcomes_ GUARDED_BY(mutex_);
    std::map<int64_t, Egg> eggs_ GUARDED_BY(mutex_);
};

// A game with that script installed on the stand-in (over the canned
// answers of installOtherServices); it lives as long as the responders.
std::shared_ptr<PrizeGame> installPrizeGame(WebStandin& standin, PrizeGameConfig config = {});

}  // namespace ls::web
