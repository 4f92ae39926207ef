#include "toast_xml.h"

#include <algorithm>

namespace platform::services {
namespace {

// XML text: the markup characters escaped, and the control characters XML cannot carry left out
// (the document would not load, and the notification would be lost for a stray byte).
std::string xml_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

bool is_sound_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
  });
}

}  // namespace

std::string toast_xml(const std::string& title, const std::optional<std::string>& body,
                      const std::optional<std::string>& sound) {
  std::string xml = "<toast><visual><binding template=\"ToastGeneric\"><text>" + xml_text(title) + "</text>";
  if (body) xml += "<text>" + xml_text(*body) + "</text>";
  xml += "</binding></visual>";
  if (!sound)
    xml += "<audio silent=\"true\"/>";
  else
    xml +=
        "<audio src=\"ms-winsoundevent:Notification." + (is_sound_name(*sound) ? *sound : "Default") + "\"/>";
  return xml + "</toast>";
}

}  // namespace platform::services
