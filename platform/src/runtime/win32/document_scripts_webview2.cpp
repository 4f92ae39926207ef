#include "document_scripts_webview2.h"

#include "page_message.h"

namespace platform::win32 {

namespace {

// window.webkit.messageHandlers[<handler>].postMessage(message) → a promise of the reply. Taken at
// document creation, before any script of the page runs; a page that replaces chrome.webview later
// changes nothing here.
std::string channel_script() {
  return R"js((function () {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || window.webkit) return;
  const post = webview.postMessage.bind(webview);
  const pending = new Map();
  let next = 1;
  webview.addEventListener('message', function (event) {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.__desktopReply !== 'number') return;
    const resolve = pending.get(data.__desktopReply);
    if (!resolve) return;
    pending.delete(data.__desktopReply);
    resolve(data.r);
  });
  const channel = Object.freeze({
    postMessage: function (message) {
      return new Promise(function (resolve) {
        const id = next++;
        pending.set(id, resolve);
        post({ i: id, m: message });
      });
    }
  });
  const handlers = Object.create(null);
  handlers[)js" +
         Json(std::string(detail::kBridgeHandlerName)).dump() + R"js(] = channel;
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";
}

std::string top_document_only(const std::string& script) {
  return "if (window.top === window) {\n" + script + "\n}\n";
}

}  // namespace

std::string bridge_reply_message(std::uint64_t id, const Json& envelope) {
  Json message = {{"__desktopReply", id}, {"r", envelope}};
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> document_scripts(std::string_view token, std::string_view window_label,
                                          const std::vector<std::string_view>& page_scripts,
                                          std::string_view initialization_script) {
  std::vector<std::string> out;
  if (!page_scripts.empty()) out.push_back(top_document_only(channel_script()));
  for (const std::string& script : detail::page_user_scripts(token, window_label, page_scripts, initialization_script))
    out.push_back(top_document_only(script));
  return out;
}

}  // namespace platform::win32
