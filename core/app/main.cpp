// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/app_identity.h"
#include "app/application.h"
#include "download/rules.h"
#include "platform/gtk/gtk_platform.h"

namespace corvella::build {
std::string_view dev_server_certificate();  // generated; empty in release builds
}

int main(int argc, char** argv) {
  const corvella::AppIdentity identity;
  corvella::platform::gtk::GtkPlatformOptions options;
  options.app_name = identity.name;
  options.app_version = identity.version;
  options.identifier = identity.identifier;
  options.dev_certificate_pem = corvella::build::dev_server_certificate();
  if (!options.dev_certificate_pem.empty()) {
    // Only the service's own hosts and the membership host: the stand-ins answer for nothing else.
    for (std::string_view pattern : corvella::build::kRequestAllowList) {
      const std::string_view host = pattern.substr(0, pattern.find(':'));
      if (host.starts_with("*.")) continue;
      if (corvella::download::is_service_host(host, corvella::build::SERVICE_DOMAIN) ||
          host == corvella::build::kMemberstackApiHost) {
        options.dev_certificate_hosts.emplace_back(host);
      }
    }
  }
#ifdef CORVELLA_AUTOMATION
  // Test builds only: WebKitWebDriver starts the program with this flag.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
#else
  (void)argc;
  (void)argv;
#endif

  auto platform = corvella::platform::gtk::create_gtk_platform(options);
  if (!platform.ok()) {
    std::fprintf(stderr, "fatal: %s could not be run: %s\n", std::string(identity.name).c_str(),
                 platform.error().c_str());
    return 1;
  }
  corvella::Application app(identity, platform.value(), {});
  const int code = app.run();
  // Reached on Quit. Detached heartbeat threads and in-flight downloads may still be running;
  // ending the process here, without running destructors under them, avoids a race at shutdown.
  // A download in flight leaves at most its ".part" file; the target is only ever renamed into place.
  std::fflush(nullptr);
  std::_Exit(code);
}
