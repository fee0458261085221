#include "localservice/web/PrizeGame.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "localservice/web/SmallWebService.h"

namespace ls::web {

namespace {

constexpr int kMaxShift = 30;  // values stay far inside 64 bits

Answer json(const nlohmann::json& body) {
    Answer a;
    a.contentType = "application/json";
    a.body = toGb18030(body.dump());
    return a;
}

Answer refused(const std::string& reason) {
    return json({{"result", "fail"}, {"reason", reason}});
}

// The user of a signed request; nullopt for a bad signature or an id that
// is no positive number.
std::optional<int64_t> signedUser(const LoggedRequest& r) {
    if (!r.signatureOk || !*r.signatureOk) return std::nullopt;
    const std::string id = r.value("user_id").value_or("");
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int64_t user = std::stoll(id);
    return user > 0 ? std::optional<int64_t>(user) : std::nullopt;
}

}  // namespace

PrizeGame::PrizeGame(PrizeGameConfig config)
    : config_(std::move(config)),
      ledger_(config_.ledger ? config_.ledger : std::make_shared<Ledger>(config_.startBalance)) {
    platform::MutexLock lock(mutex_);
    outcomes_ = config_.outcomes;
}

int64_t PrizeGame::valueOf(int grade) const {
    if (grade < 1) return 0;
    return config_.price << std::min(grade, kMaxShift);
}

PrizeGame::Egg& PrizeGame::eggOf(int64_t userId) {
    return eggs_.try_emplace(userId).first->second;
}

int PrizeGame::grade(int64_t userId) const {
    platform::MutexLock lock(mutex_);
    auto it = eggs_.find(userId);
    return it == eggs_.end() ? 0 : it->second.grade;
}

int64_t PrizeGame::balance(int64_t userId) const {
    return ledger_->balance(userId);
}

void PrizeGame::setOutcomes(const std::string& outcomes) {
    platform::MutexLock lock(mutex_);
    outcomes_ = outcomes;
    for (auto& [user, egg] : eggs_) egg.next = 0;
}

Answer PrizeGame::state(const LoggedRequest& r) {
    if (!r.signatureOk || !*r.signatureOk) return refused("bad md");
    const auto user = signedUser(r);
    nlohmann::json a = {{"result", "success"},
                        {"price", std::to_string(config_.price)},
                        {"maxegg", std::to_string(config_.maxEgg)}};
    if (!user) {
        // Nobody's egg: no grade to tell.
        a["eggid"] = nullptr;
        a["stat"] = "0";
        a["paycash"] = "0";
        return json(a);
    }
    platform::MutexLock lock(mutex_);
    const Egg& egg = eggOf(*user);
    a["eggid"] = std::to_string(egg.grade);
    a["stat"] = egg.rose ? "1" : "0";
    a["paycash"] = std::to_string(valueOf(egg.grade));
    return json(a);
}

Answer PrizeGame::strike(const LoggedRequest& r) {
    const auto user = signedUser(r);
    if (!user) return refused("bad md");
    platform::MutexLock lock(mutex_);
    Egg& egg = eggOf(*user);
    if (egg.grade >= config_.maxEgg) return refused("the egg is at the highest grade");
    const char outcome = outcomes_.empty() ? '+' : outcomes_[egg.next % outcomes_.size()];
    int stat = 0;
    if (outcome == '$' || !ledger_->take(*user, config_.price, nullptr)) {
        stat = -2;
    } else {
        if (outcome == '+') {
            ++egg.grade;
            stat = 1;
        } else if (outcome == '0') {
            egg.grade = 0;
        } else {
            egg.grade = std::max(0, egg.grade - 1);
        }
        egg.rose = stat == 1;
    }
    ++egg.next;
    return json({{"result", "success"},
                 {"stat", std::to_string(stat)},
                 {"eggid", std::to_string(egg.grade)},
                 {"paycash", std::to_string(valueOf(egg.grade))},
                 {"price", std::to_string(config_.price)}});
}

Answer PrizeGame::cashIn(const LoggedRequest& r) {
    const auto user = signedUser(r);
    if (!user) return refused("bad md");
    platform::MutexLock lock(mutex_);
    Egg& egg = eggOf(*user);
    if (egg.grade < 1) return refused("nothing to cash in");
    const int grade = egg.grade;
    const int64_t reward = valueOf(grade);
    ledger_->credit(*user, reward);
    egg.grade = 0;
    egg.rose = false;
    return json({{"result", "success"},
                 {"eggid", std::to_string(grade)},
                 {"paynum", std::to_string(reward)}});
}

std::shared_ptr<PrizeGame> installPrizeGame(WebStandin& standin, PrizeGameConfig config) {
    auto game = std::make_shared<PrizeGame>(std::move(config));
    // The responders hold the game.
    standin.respond("/eggmobile/get_useregg.php",
                    [game](const LoggedRequest& r) { return game->state(r); });
    standin.respond("/eggmobile/egg_check.php",
                    [game](const LoggedRequest& r) { return game->strike(r); });
    standin.respond("/eggmobile/get_paycash.php",
                    [game](const LoggedRequest& r) { return game->cashIn(r); });
    return game;
}

}  // namespace ls::web
