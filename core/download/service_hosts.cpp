// SPDX-License-Identifier: MIT
#include "download/service_hosts.h"

namespace corvella::download {

bool is_service_host(std::string_view host, std::string_view service_domain) {
  if (service_domain.empty() || host.empty()) return false;
  if (host == service_domain) return true;
  // The dot before the domain rules out lookalikes: "a.example.com" matches, "badexample.com" does
  // not.
  return host.size() > service_domain.size() + 1 && host.ends_with(service_domain) &&
         host[host.size() - service_domain.size() - 1] == '.';
}

bool is_proxy_host(std::string_view host, std::string_view service_domain) {
  if (service_domain.empty()) return false;
  return host == service_domain || (host.size() == service_domain.size() + 4 && host.starts_with("www.") &&
                                    host.ends_with(service_domain));
}

}  // namespace corvella::download
