// The page bridge: the channel script posts {"i": call id, "m": message} as a web message, which the
// web view delivers from the top-level document only. The page API object writes the message as
// JSON text, so m is a string holding that text. Only a message carrying this view's token
// (held by the page API object alone) becomes a page call; its caller URL is the one the document
// read from its own location when it made the call. Each call is answered once, by id.
#include <memory>
#include <utility>

#include "document_scripts_webview2.h"
#include "page_message.h"
#include "web_view_webview2.h"

namespace platform::win32 {

void PageView::reply(std::uint64_t id, bool ok, const Json& value) {
  if (!view_) return;
  Json envelope = {{"ok", ok}, {"value", value}};
  view_->PostWebMessageAsJson(widen(bridge_reply_message(id, envelope)).c_str());
}

void PageView::handle_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoString json;
  if (FAILED(args->get_WebMessageAsJson(json.put())) || !json.get()) return;
  Json outer = Json::parse(narrow(json.get()), nullptr, /*allow_exceptions=*/false);
  if (!outer.is_object()) return;
  auto id_it = outer.find("i");
  auto message_it = outer.find("m");
  // Without a call id there is nobody to answer.
  if (id_it == outer.end() || !id_it->is_number_unsigned()) return;
  const std::uint64_t id = id_it->get<std::uint64_t>();
  if (message_it == outer.end()) {
    reply(id, false, std::string("page message lacks token, url or command"));
    return;
  }
  if (!message_it->is_string()) {
    reply(id, false, std::string("page message is not JSON text"));
    return;
  }
  auto message = detail::parse_page_message(message_it->get_ref<const std::string&>());
  if (!message) {
    reply(id, false, message.error().message);
    return;
  }
  // Other scripts do not know the token: their calls are refused before the core sees them.
  if (!detail::tokens_equal(message->token, token_)) {
    reply(id, false, refusal_text(message->command));
    return;
  }
  detail::RuntimeEvents* events = host_.events();
  if (!events) {
    reply(id, false, std::string("the application is not running"));
    return;
  }
  WindowHost* host = &host_;
  std::weak_ptr<PageView*> weak = self_;
  auto answer = [weak, id](bool ok, const Json& value) {
    if (auto self = weak.lock()) (*self)->reply(id, ok, value);
  };
  Responder responder([host, answer](bool ok, Json result) {
    if (host->on_main_thread())
      answer(ok, result);
    else
      host->post([answer, ok, result = std::move(result)] { answer(ok, result); });
  });
  Invoke call{message->command, std::move(message->args), Caller{label_, label_, detail::caller_origin_for(message->url)},
              std::move(responder)};
  events->on_invoke(std::move(call));
}

}  // namespace platform::win32
