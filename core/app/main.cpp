// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/app_identity.h"
#include "app/application.h"
#include "platform/gtk/gtk_platform.h"

int main(int argc, char** argv) {
  const corvella::AppIdentity identity;
  corvella::platform::gtk::GtkPlatformOptions options{
      std::string(identity.name), std::string(identity.version), std::string(identity.identifier), false};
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
