// The my page on the headless test app with recording environments: the
// base screens' (login state, delegate roles) and the page's own (the user,
// the account bridge's commands, the lists, the router's pages).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hall/my/LRMyEnvironment.h"
#include "app/hall/my/LRMyViewController.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/support/CallLog.h"

namespace mytest {

// Stands in for the base screens' half of what the page needs. Both fields are public, so a test
// can change the login state before show() builds the page.
class FakeBaseEnvironment : public LRBaseEnvironment {
  public:
    bool isLogin() const override { return login; }
    // A fixed clock keeps the results the same on whatever day the tests run.
    double now() const override { return 1'767'225'600; }  // 2026-01-01
    platform::NotificationCenter& notifications() override { return center; }
    bool login = true;
    platform::NotificationCenter center;
};

// Each command appends one line of text to calls and returns a canned answer; nothing here ever
// calls the page back. A test therefore plays the server itself by calling the page's On...
// methods after the command.
class FakeMyEnvironment : public LRMyEnvironment, public rctest::CallLog {
  public:
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    int32_t changeUserInfoWithType(int32_t type, const std::string& value) override {
        calls.push_back("change " + std::to_string(type) + " " + value);
        return answer;
    }
    // Logs only the area, province before city, the reverse of the parameter order. The nick,
    // mood, photo, sex and birthday are dropped, so no test can check them through the log.
    int32_t changeUserInfoWithNickName(const std::optional<std::string>& nick,
                                       const std::optional<std::string>& mood, int32_t photo,
                                       const std::string& sex, const std::string& city,
                                       const std::string& province,
                                       const std::optional<std::string>& birthday) override {
        calls.push_back("area " + province + "|" + city);
        return answer;
    }
    void uploadPhotoImageWithData(const std::string& png) override {
        calls.push_back("upload " + std::to_string(png.size()));
    }
    // The request is logged before the network flag is looked at, so a refused request counts in
    // the log like one that went out.
    bool getPurchaseRecordList(bool fromStart) override {
        calls.push_back(std::string("records ") + (fromStart ? "YES" : "NO"));
        return network;
    }
    void GetUserValue() override { calls.push_back("GetUserValue"); }
    int32_t loginWithUserName(const std::string& name,
                              const std::optional<std::string>& password) override {
        calls.push_back("login " + name + " " + password.value_or("-"));
        return loginAnswer;
    }
    void logOutCurrentUser() override { calls.push_back("logOutCurrentUser"); }
    void LogOutRoom() override { calls.push_back("LogOutRoom"); }
    // An empty list is reported as no list at all, which is what the page gets unless a test fills
    // accounts.
    std::optional<std::vector<platform::ValueDict>> getAccountUserList() const override {
        if (accounts.empty()) return std::nullopt;
        return accounts;
    }
    std::optional<std::string> savedPassword(const platform::ValueDict&) const override {
        return "pw";
    }
    platform::Value::Array getAdressConfigList() const override { return areas; }
    // Each area is a dictionary with one entry, the province's name over its array of cities, so
    // front() is the whole of it. An unknown name gives 0, the same as the first province.
    int indexOfProvinceName(const std::string& name) const override {
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].dict()->entries().front().first == name) return int(i);
        return 0;
    }
    // Gives 0 for a province index out of range, an unknown city and an empty city list alike, so
    // 0 does not prove that a city exists there.
    int indexOfCityName(const std::string& name, int p) const override {
        if (p < 0 || size_t(p) >= areas.size()) return 0;
        const auto* cities = areas[size_t(p)].dict()->entries().front().second.array();
        for (size_t i = 0; i < cities->size(); ++i)
            if (*(*cities)[i].string() == name) return int(i);
        return 0;
    }
    std::string photoLibraryFolder() const override { return library; }
    std::string photoImageURL(int photo, int64_t id) const override {
        return "http://pic.test/" + std::to_string(id) + "_" + std::to_string(photo) + ".png";
    }
    void removeMyView() override { calls.push_back("removeMyView"); }
    void enterRechargeView(const std::shared_ptr<ui::View>&) override {
        calls.push_back("enterRechargeView");
    }
    void enterRegisterView(int t) override {
        calls.push_back("enterRegisterView " + std::to_string(t));
    }
    void enterLoginView(int t, bool back) override {
        calls.push_back("enterLoginView " + std::to_string(t) + (back ? " YES" : " NO"));
    }

    std::shared_ptr<LRCurrentUserItem> user;
    // With 1 a sent change leaves the page waiting under its load view; ProfileAnswers puts in
    // 1001 and 1002 to have the change refused on the spot.
    int32_t answer = 1;
    int32_t loginAnswer = 101;
    bool network = true;
    std::vector<platform::ValueDict> accounts;
    platform::Value::Array areas;
    std::string library;
};

// Builds one entry in the shape indexOfProvinceName reads. No cities gives an empty array, not a
// missing value.
inline platform::Value province(const std::string& name, std::vector<std::string> cities) {
    platform::Value::Array list;
    for (auto& c : cities) list.push_back(platform::Value(c));
    return platform::Value(platform::ValueDict{{name, platform::Value(list)}});
}

// SetUp prepares the user and the environments but no page, so a test can still change them before
// it calls show().
class MyPageFixture : public ::testing::Test {
  public:
    void SetUp() override {
        myEnv = std::make_shared<FakeMyEnvironment>();
        baseEnv = std::make_shared<FakeBaseEnvironment>();
        myEnv->user = std::make_shared<LRCurrentUserItem>(home.services());
        myEnv->user->ID.set(20001);
        myEnv->user->userName.set("alice");
        myEnv->user->setName("小白");
        myEnv->user->moodContent.set("今天很开心");
        myEnv->user->province.set("广东省");
        myEnv->user->city.set("深圳市");
        myEnv->user->userBalance.set(8820);
        // Tests rely on these positions: 0 has two cities, 1 is the user's own province with the
        // user's city at 1, and 2 has no cities.
        myEnv->areas = {province("北京市", {"东城区", "西城区"}),
                        province("广东省", {"广州市", "深圳市", "珠海市"}), province("空省", {})};
    }
    void show() {
        page = std::make_shared<LRMyViewController>(myEnv, baseEnv);
        app.showController(page);
        app.runUntilIdle();
    }
    // Looks for a text tip first, then a picture tip, and joins the text of the labels found under
    // it. The stack takes the last subview first, so several labels join in that order. No tip
    // gives an empty string.
    std::string tipText() const {
        auto tip = page->view()->viewWithTag(LRBaseViewController::kTextTipTag);
        if (!tip) tip = page->view()->viewWithTag(LRBaseViewController::kPictureTipTag);
        if (!tip) return {};
        std::string out;
        std::vector<ui::ViewPtr> stack{tip};
        while (!stack.empty()) {
            auto v = stack.back();
            stack.pop_back();
            if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) out += l->text();
            for (auto& s : v->subviews()) stack.push_back(s);
        }
        return out;
    }

    testkit::HeadlessApp app;
    rctest::CurrentUserHome home;
    std::shared_ptr<FakeMyEnvironment> myEnv;
    std::shared_ptr<FakeBaseEnvironment> baseEnv;
    std::shared_ptr<LRMyViewController> page;
};

}  // namespace mytest
