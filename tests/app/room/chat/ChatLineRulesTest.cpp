// A chat line's length with faces and the tips of the send results.
#include <gtest/gtest.h>

#include <string>

#include "app/room/chat/LRChatLineRules.h"

namespace chat_rules_test {

const model::ChatFaceList kFaces{{"face_smile", "/wx"}, {"face_love", "/axin"}};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct LimitCase {
    const char* name;
    std::string text;
    std::string replacement;
    bool accepted;
};

class LineLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LineLimit, TypingKeepsTheLineWithin145WithFacesCountingOne) {
    const auto& c = GetParam();
    EXPECT_EQ(chatline::acceptsReplacement(c.text, c.replacement, kFaces), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineLimit,
    ::testing::Values(LimitCase{"EmptyField", "", "a", true},
                      LimitCase{"Reaching145", repeat("a", 144), "a", true},
                      LimitCase{"Past145", repeat("a", 145), "a", false},
                      LimitCase{"DeletingAtTheLimit", repeat("a", 145), "", true},
                      LimitCase{"PastePast145", repeat("a", 140), repeat("b", 6), false},
                      // A face code of five characters counts as one.
                      LimitCase{"FacesCountOne", repeat("/axin", 144), "a", true},
                      LimitCase{"FacesAtTheLimit", repeat("/axin", 145), "a", false},
                      // Chinese characters are one unit each; a character beyond the
                      // basic plane is two.
                      LimitCase{"ChineseUnits", repeat("你", 144), "好", true},
                      LimitCase{"SurrogatePairCountsTwo", repeat("a", 144), "😀", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FaceCase {
    const char* name;
    std::string text;
    bool accepted;
};

class FaceLimit : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceLimit, AFaceFitsWhileTheLineHasRoom) {
    EXPECT_EQ(chatline::acceptsFace(GetParam().text, kFaces), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceLimit,
                         ::testing::Values(FaceCase{"EmptyField", "", true},
                                           FaceCase{"At144", repeat("a", 144), true},
                                           FaceCase{"At145", repeat("a", 145), false},
                                           FaceCase{"FacesAt144", repeat("/wx", 144), true},
                                           FaceCase{"FacesAt145", repeat("/wx", 145), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineLength, FacesCountOneAndOtherTextAsTyped) {
    EXPECT_EQ(chatline::length("/wx", kFaces), 1u);
    EXPECT_EQ(chatline::length("hi/wx/axin!", kFaces), 5u);
    // An unknown code is plain text.
    EXPECT_EQ(chatline::length("/zz", kFaces), 3u);
    // Without a face list the text counts as it stands.
    EXPECT_EQ(chatline::length("/wx", {}), 3u);
}

struct CodeCase {
    int code;
    const char* immediate;  // "" for none
    const char* late;
    bool refused;
};

class SendCodeTips : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SendCodeTips, EachCodeHasItsTip) {
    const auto& c = GetParam();
    auto now = chatline::sendCodeTip(c.code);
    EXPECT_EQ(now ? std::string(now->text) : "", c.immediate);
    auto later = chatline::lateResultTip(c.code);
    EXPECT_EQ(later ? std::string(later->text) : "", c.late);
    EXPECT_EQ(chatline::sendCodeRefuses(c.code), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendCodeTips,
    ::testing::Values(CodeCase{5, "", "抱歉，当前的房间不允许公聊！", false},
                      CodeCase{1, "您已被管理员禁言！", "您已被管理员禁言！", true},
                      CodeCase{2, "您当前为隐身状态，请取消隐身后再进行此操作！",
                               "您当前为隐身状态，请取消隐身后再进行此操作！", true},
                      CodeCase{3, "不是有效的用户，请重新选择聊天对象!",
                               "不是有效的用户，请重新选择聊天对象!", true},
                      CodeCase{4, "发送信息不能为空！", "存在非法字符，请重新输入！", true},
                      CodeCase{6, "对方是隐身状态，请使用私聊！", "", true},
                      CodeCase{1003, "", "", true}, CodeCase{-1, "", "", true},
                      CodeCase{0, "", "", true}),
    [](const auto& info) {
        return "Code" + std::to_string(info.param.code < 0 ? 9999 : info.param.code);
    });

}  // namespace chat_rules_test
