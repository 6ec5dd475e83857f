// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_dev_trust.h"

#include <cstdio>

#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {

// Parses the PEM once and allows that one certificate for each listed host. An empty text returns
// before parsing; a text that does not parse is reported on stderr and nothing is allowed.
void trust_dev_certificate(WebKitWebContext* context, std::string_view certificate_pem,
                           const std::vector<std::string>& hosts) {
  if (certificate_pem.empty()) return;
  GError* error = nullptr;
  const std::string pem(certificate_pem);
  // Length -1 means the text is read up to its NUL, hence the copy of the view into a std::string.
  auto certificate = adopt(g_tls_certificate_new_from_pem(pem.c_str(), -1, &error));
  if (!certificate) {
    std::fprintf(stderr, "local certificate not usable: %s\n", error != nullptr ? error->message : "unknown");
    g_clear_error(&error);
    return;
  }
  for (const auto& host : hosts)
    webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host.c_str());
}

}  // namespace corvella::platform::gtk
