// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_languages.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvella::platform::gtk {

void use_desktop_languages(WebKitWebContext* context) {
  // "de_DE.UTF-8@euro" is "de-de" to WebKit; "C" and "POSIX" name no language.
  std::vector<std::string> tags;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    std::string tag(*name);
    // Drops the codeset and modifier, everything from the first '.' or '@' on; a name with neither
    // stays whole.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::ranges::replace(tag, '_', '-');
    std::ranges::transform(tag, tag.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    // Kept in the session's order, once each: "de_DE.UTF-8" and "de_DE" both give "de-de" and only
    // the first counts.
    if (std::ranges::find(tags, tag) == tags.end()) tags.push_back(tag);
  }
  // With no usable language, WebKit keeps its own default.
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  list.reserve(tags.size() + 1);
  for (const auto& tag : tags) list.push_back(tag.c_str());
  // Null-terminated array of pointers into tags, which stays alive through the call.
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace corvella::platform::gtk
