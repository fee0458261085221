#include "localservice/web/WebPages.h"

#include <atomic>
#include <cstdio>

#include "localservice/web/ActivityBanners.h"

namespace ls::web {

namespace {

const char* kStyle = R"(<style>
  body { margin: 0; font-family: "WenQuanYi Micro Hei", sans-serif; font-size: 15px;
         color: #333; background: #f4f1ea; }
  header { background: linear-gradient(#d9483b, #b8322a); color: #fff; padding: 10px 14px;
           font-size: 18px; font-weight: bold; }
  main { padding: 10px 14px; }
  h2 { font-size: 16px; color: #b8322a; margin: 12px 0 6px; }
  p { line-height: 1.6; margin: 6px 0; }
  .card { background: #fff; border: 1px solid #e1d9c9; border-radius: 6px; padding: 10px;
          margin: 10px 0; }
  label { display: block; margin: 6px 0; }
  input, select { font-size: 15px; padding: 4px 6px; border: 1px solid #c9bfae;
                  border-radius: 4px; width: 60%; }
  button { font-size: 15px; padding: 6px 16px; border: 0; border-radius: 4px; color: #fff;
           background: #d9483b; }
  a { color: #1e6cc2; }
  ol li, ul li { line-height: 1.7; }
  table { border-collapse: collapse; width: 100%; background: #fff; }
  td, th { border: 1px solid #e1d9c9; padding: 4px 6px; text-align: center; }
  .answer { color: #2b7a2b; font-weight: bold; }
</style>)";

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           WebPages::escapeHTML(title) + "</title>" + kStyle + "</head><body>" + body +
           "</body></html>\n";
}

Answer html(std::string body) {
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body = std::move(body);
    return a;
}

// Reads window.external where the app gave it: the account ("id,password"
// text), and an answer later when the app sends one to the callback.
const char* kAccountScript = R"(<script>
  function show(id, text) { var e = document.getElementById(id); if (e) e.textContent = text; }
  document.addEventListener('DOMContentLoaded', function () {
    var ext = window.external;
    if (!ext || typeof ext.GetUserInfo !== 'function') { show('account', '未连接客户端'); return; }
    var info = ext.GetUserInfo(function (answer) { show('answer', answer); });
    var id = String(info).split(',')[0];
    show('account', id ? ('用户 ' + id) : '游客');
  });
</script>)";

std::string pageQueryValue(const LoggedRequest& r, const std::string& key) {
    return r.value(key).value_or("");
}

}  // namespace

std::string WebPages::escapeHTML(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string WebPages::activityPage(int id, const WebPagesConfig& config) {
    // The names the activity list gives these pages.
    const char* names[] = {"新人有礼", "午夜点歌", "周末狂欢"};
    std::string name = names[static_cast<unsigned>(id) % 3];
    if (id == 3) name = "周末歌会";
    if (id == 10) name = "新人有礼";
    if (id == 7) name = "午夜点歌";
    const std::string room = escapeHTML(config.demoRoomId + "," + config.demoRoomName);
    return page("活动中心",
                "<header>活动中心 · " + escapeHTML(name) +
                    "</header><main>"
                    "<p>欢迎，<span id=\"account\">正在读取账号…</span></p>"
                    "<p>客户端回复：<span id=\"answer\" class=\"answer\">（等待中）</span></p>"
                    "<div class=\"card\"><h2>活动说明</h2><p>活动期间每日登录即可领取鲜花三朵，"
                    "连续七天登录再送专属座驾。礼物在背包中查看。</p></div>"
                    "<form id=\"join\" class=\"card\" action=\"" +
                    std::string(kJoinPath) +
                    "\" method=\"get\"><h2>报名参加</h2>"
                    "<input type=\"hidden\" name=\"event\" value=\"" +
                    std::to_string(id) +
                    "\"><label>昵称 <input id=\"nick\" name=\"nick\" value=\"小明\"></label>"
                    "<label>留言 <input id=\"message\" name=\"message\" placeholder=\"说点什么吧\">"
                    "</label><button id=\"submit\" type=\"submit\">提交报名</button></form>"
                    "<p><a id=\"enter-room\" href=\"enterChatRoom://" +
                    room + "\">进入" + escapeHTML(config.demoRoomName) +
                    "</a> · <a id=\"recharge\" href=\"enter://RechargeCenter\">去充值</a> · "
                    "<a id=\"rules\" href=\"" +
                    std::string(kRulesPath) + "\">游戏规则</a></p><p><a id=\"pay-result\" href=\"" +
                    std::string(kPayResultPath) + "?result=succ\">查看网页充值结果</a></p></main>" +
                    kAccountScript);
}

std::string WebPages::rulesPage() {
    return page("砸金蛋游戏规则",
                "<header>砸金蛋游戏规则</header><main>"
                "<ol><li>每凿一次蛋消耗J点，消耗数量显示在游戏页面上方。</li>"
                "<li>凿蛋成功，蛋升一级；失败则蛋变回低一级，变回白蛋即被凿坏。</li>"
                "<li>任何时候都可以领取奖励，获得当前蛋价值的J点。</li>"
                "<li>自动凿蛋会一直凿到所选等级或最高等级为止。</li></ol>"
                "<table><tr><th>等级</th><th>蛋</th><th>价值</th></tr>"
                "<tr><td>1</td><td>纹蛋</td><td>20币</td></tr>"
                "<tr><td>5</td><td>银蛋</td><td>320币</td></tr>"
                "<tr><td>10</td><td>金鸡</td><td>10240币</td></tr></table>"
                "<p>最终解释权归本平台所有。</p></main>");
}

std::string WebPages::termsPage() {
    std::string body =
        "<header>Lumora用户服务条款</header><main>"
        "<p>欢迎使用本服务。注册前请仔细阅读以下条款；注册即表示您已阅读并同意全部内容。</p>";
    const char* sections[][2] = {
        {"一、账号", "用户应妥善保管账号与密码，因保管不善造成的损失由用户自行承担。"},
        {"二、行为规范",
         "用户不得发布违法、侵权或骚扰他人的内容，不得利用本服务从事任何违法活动。"},
        {"三、虚拟物品", "礼物与金币仅限在本服务内使用，不可兑换现金，不可转让至其他账号。"},
        {"四、隐私", "我们只在提供服务所需的范围内收集和使用您的信息，并采取措施保护其安全。"},
        {"五、条款变更", "条款如有变更，将在本页面公布；变更后继续使用即视为接受新的条款。"}};
    for (const auto& s : sections)
        body += "<div class=\"card\"><h2>" + std::string(s[0]) + "</h2><p>" + s[1] + "</p></div>";
    body += "</main>";
    return page("Lumora用户服务条款", body);
}

std::string WebPages::backpackPage() {
    return page(
        "背包",
        "<header>我的背包</header><main>"
        "<p>房间：<span id=\"room\">—</span>　<span id=\"account\">正在读取账号…</span></p>"
        "<ul><li>鲜花 ×12</li><li>香槟 ×2</li><li>跑车 ×1</li></ul>"
        "<form id=\"give\" class=\"card\" action=\"/mobile.php\" method=\"get\"><h2>赠送礼物</h2>"
        "<input type=\"hidden\" name=\"action\" value=\"give\">"
        "<label>送给 <select id=\"to\" name=\"to\"></select></label>"
        "<label>数量 <input name=\"count\" value=\"1\"></label>"
        "<button type=\"submit\">赠送</button></form></main>"
        "<script>\n"
        "  function show(id, text) { var e = document.getElementById(id); if (e) e.textContent = "
        "text; }\n"
        "  document.addEventListener('DOMContentLoaded', function () {\n"
        "    var ext = window.external;\n"
        "    if (!ext || typeof ext.GetUserIDandName !== 'function') { show('account', "
        "'未连接客户端'); return; }\n"
        "    show('room', ext.GetRoomID());\n"
        "    var id = String(ext.GetUserInfo()).split(',')[0];\n"
        "    show('account', id ? ('用户 ' + id) : '游客');\n"
        "    var select = document.getElementById('to');\n"
        "    String(ext.GetUserIDandName()).split(',').forEach(function (entry) {\n"
        "      if (!entry) return;\n"
        "      var bar = entry.indexOf('|');\n"
        "      var option = document.createElement('option');\n"
        "      option.value = entry.substring(0, bar);\n"
        "      option.textContent = decodeURIComponent(entry.substring(bar + 1));\n"
        "      select.appendChild(option);\n"
        "    });\n"
        "  });\n"
        "</script>");
}

std::string WebPages::joinedPage(const std::string& nick) {
    return page("报名成功", "<header>报名成功</header><main><p id=\"joined\">" + escapeHTML(nick) +
                                "，您已报名成功，祝您玩得开心！</p></main>");
}

void WebPages::install(WebStandin& standin, const WebPagesConfig& config) {
    installActivityBanners(standin);
    for (int id : kActivityPages)
        standin.respond(
            "/event/" + std::to_string(id) + ".html",
            [id, config](const LoggedRequest&) { return html(activityPage(id, config)); });
    standin.respond(kJoinPath, [](const LoggedRequest& r) {
        return html(joinedPage(pageQueryValue(r, "nick")));
    });
    standin.respond(kRulesPath, [](const LoggedRequest&) { return html(rulesPage()); });
    // The pay server's result page of a payment made on the site.
    standin.respond(kPayResultPath, [](const LoggedRequest& r) {
        const bool ok = pageQueryValue(r, "result") == "succ";
        return html(page(ok ? "充值成功" : "充值失败",
                         std::string("<header>") + (ok ? "充值成功" : "充值失败") +
                             "</header><main><p id=\"result\">" +
                             (ok ? "您的充值已提交。" : "充值未能完成，请重新尝试。") +
                             "</p></main>"));
    });
    standin.respond(kTermsPath, [](const LoggedRequest&) {
        static std::atomic<unsigned> session{1};
        char value[32];
        std::snprintf(value, sizeof value, "s%08x", session.fetch_add(1));
        Answer a = html(termsPage());
        a.headers.emplace_back("Set-Cookie",
                               std::string(kSessionCookie) + "=" + value + "; Path=/; HttpOnly");
        return a;
    });
    standin.respond(kBackpackPath, [](const LoggedRequest& r) {
        if (pageQueryValue(r, "action") == "give")
            return html(page("赠送成功",
                             "<header>赠送成功</header><main><p id=\"given\">礼物已送出。"
                             "</p></main>"));
        return html(backpackPage());
    });
}

}  // namespace ls::web
