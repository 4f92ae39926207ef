// The few registry operations the services need, on keys of the current user.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/error.h"

namespace platform::services {

// Creates `subkey` as needed and sets the text value `name` ("" is the key's default value).
Status set_registry_text(HKEY root, const std::wstring& subkey, const std::wstring& name,
                         const std::wstring& text);
// The text value, or none when the key or the value is missing; an error for another type.
Result<std::optional<std::wstring>> read_registry_text(HKEY root, const std::wstring& subkey,
                                                       const std::wstring& name);
// Removes the value; a missing key or value is no error.
Status delete_registry_value(HKEY root, const std::wstring& subkey, const std::wstring& name);

}  // namespace platform::services
