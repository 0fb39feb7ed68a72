/*
 * Answers three fixed paths: a JSON session key, a constant login page and a more-apps page built
 * anew from the apps folder on each request. Both pages act through the script objects
 * zodAppCenter and zodWidget, which whatever shows the page has to provide. A path that matches
 * none of the three gives nullopt, so the caller can try its next source of replies.
 */
#include "AppCenterPages.h"

#include <nlohmann/json.hpp>

#include "AppCatalog.h"
#include "base/MarkupText.h"

namespace corvane::platformserver {

namespace {

// preventDefault keeps the form from loading another address before the script has passed on its
// result. The uid is trimmed first, so a blank one yields an empty string instead of JSON.
constexpr const char* kLoginPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>登录</title>
<style>body{font-family:sans-serif;margin:24px;background:#f1f5f8}
input,button{font-size:18px;width:100%;margin:8px 0;padding:8px;box-sizing:border-box}</style>
</head><body>
<h2>登录</h2>
<form id="login">
<input id="uid" name="uid" placeholder="用户名" autocomplete="off" autofocus>
<button id="submit" type="submit">登录</button>
</form>
<script>
document.getElementById('login').addEventListener('submit', function (e) {
  e.preventDefault();
  var uid = document.getElementById('uid').value.trim();
  var result = uid ? JSON.stringify({uid: uid}) : '';
  zodAppCenter.appCenterLoginResult(result);
  zodWidget.finishWidget('');
});
</script>
</body></html>
)HTML";

std::string moreAppsPage(const std::string& appsDir, const std::string& baseUrl) {
  std::string rows;
  for (const CatalogApp& app : scanApps(appsDir)) {
    // Each value is a string, the size too: 2048 is sent as "2048".
    const nlohmann::json item{
        {"appId", app.appId},
        {"id", app.appId},
        {"name", app.name},
        {"size", std::to_string(app.size)},
        {"createMethod", "0"},
        {"downloadUrl", baseUrl + "/apps/" + app.appId + ".zip"},
        {"iconLoc",
         app.iconEntry.empty() ? std::string() : baseUrl + "/apps/" + app.appId + "/icon"}};
    // The JSON sits in a double-quoted attribute, so its own quotes must go through markupText;
    // getAttribute hands the script the decoded text. The replace handler matters because dump
    // would otherwise throw on a name that is not UTF-8.
    rows += "<li><span>" + markupText(app.name) + "</span> <button data-app=\"" +
            markupText(item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
            "\">下载</button></li>\n";
  }
  return R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>更多应用</title>
<style>body{font-family:sans-serif;margin:16px}li{margin:10px 0;font-size:18px}</style>
</head><body><h2>更多应用</h2><ul>
)HTML" + rows +
         R"HTML(</ul><button id="close">返回</button>
<script>
document.querySelectorAll('button[data-app]').forEach(function (b) {
  b.addEventListener('click', function () {
    zodAppCenter.downloadApp(b.getAttribute('data-app'));
    zodWidget.finishWidget('');
  });
});
document.getElementById('close').addEventListener('click', function () {
  zodWidget.finishWidget('');
});
</script></body></html>
)HTML";
}

}  // namespace

std::optional<Reply> answerAppCenterPage(const std::string& appsDir, const std::string& baseUrl,
                                         const std::string& path, const Query& query,
                                         const std::function<std::string()>& newKey) {
  const std::string html = "text/html; charset=utf-8";
  if (path == "/oauth2/getTxSessionKey.do") {
    // Only the presence of appId is checked, and newKey runs only after that check.
    if (query.find("appId") == query.end())
      return Reply{400, "text/plain; charset=utf-8", "appId is needed\n"};
    return Reply{200, "application/json", nlohmann::json{{"txSessionKey", newKey()}}.dump()};
  }
  if (path == "/oauth2/getLoginList.do")
    return Reply{200, html, kLoginPage};
  if (path == "/common/appcenter.html")
    return Reply{200, html, moreAppsPage(appsDir, baseUrl)};
  return std::nullopt;
}

}  // namespace corvane::platformserver
