// The page bridge: messages that the page API object posts arrive here with a reply handle. Only a
// message carrying this view's token (held by top-level documents alone) becomes a page call; its
// caller URL is the one the document read from its own location when it made the call.
#include <memory>
#include <utility>

#include "callback_guard_gtk.h"
#include "page_message.h"
#include "web_view_webkitgtk.h"

namespace platform::gtk {

namespace {

// One pending reply; answered at most once, from the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(bool ok, const Json& value) {
    std::string text = detail::reply_envelope(ok, value);
    GObjectPtr<JSCValue> js = adopt(jsc_value_new_from_json(context_.get(), text.c_str()));
    if (js)
      webkit_script_message_reply_return_value(reply_, js.get());
    else
      webkit_script_message_reply_return_error_message(reply_, "reply could not be encoded");
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace

gboolean PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
  auto* self = static_cast<PageView*>(data);
  guarded("page message", [&] { self->handle_message(value, reply); });
  return TRUE;
}

void PageView::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // The page API object posts JSON text; anything else is read as the JSON of whatever was posted.
  GCharPtr json(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
  auto message = detail::parse_page_message(json ? std::string_view(json.get()) : std::string_view());
  if (!message) {
    pending->answer(false, message.error().message);
    return;
  }
  // Frames and other scripts do not know the token: their calls are refused before the core sees them.
  if (!detail::tokens_equal(message->token, token_)) {
    pending->answer(false, refusal_text(message->command));
    return;
  }
  detail::RuntimeEvents* events = host_.events();
  if (!events) {
    pending->answer(false, std::string("the application is not running"));
    return;
  }
  WindowHost* host = &host_;
  Responder responder([pending, host](bool ok, Json result) {
    if (host->on_main_thread()) {
      pending->answer(ok, result);
    } else {
      host->post([pending, ok, result = std::move(result)] { pending->answer(ok, result); });
    }
  });
  Invoke call{message->command, std::move(message->args),
              Caller{label_, label_, detail::caller_origin_for(message->url)}, std::move(responder)};
  events->on_invoke(std::move(call));
}

}  // namespace platform::gtk
