// SPDX-License-Identifier: MIT
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvella::platform::gtk {

// Demo and test builds: the web views accept the local stand-ins' server certificate for their
// host names, and nothing else beyond the system's trust. Release builds pass an empty text.
void trust_dev_certificate(WebKitWebContext* context, std::string_view certificate_pem,
                           const std::vector<std::string>& hosts);

}  // namespace corvella::platform::gtk
