// SPDX-License-Identifier: MIT
#pragma once

#include <webkit2/webkit2.h>

namespace corvella::platform::gtk {

// The web views speak the desktop's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as the
// session sets them): the page's navigator.languages and the Accept-Language of its requests
// follow them. WebKit left alone reports English whatever the session says.
void use_desktop_languages(WebKitWebContext* context);

}  // namespace corvella::platform::gtk
