// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/app_identity.h"
#include "app/application.h"
#include "app/command_line.h"
#include "download/service_hosts.h"
#include "embed/embedded_files.h"
#include "platform/gtk/gtk_instance.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/posix/files.h"
#include "platform/posix/memory.h"
#include "platform/posix/process.h"
#include "platform/posix/translation.h"
#include "util/fill_text.h"

namespace corvella::build {
std::string_view dev_server_certificate();  // generated; empty in release builds
}

namespace {

#ifdef CORVELLA_AUTOMATION
// Test builds accept --automation and --test-pause-ms; release builds reject both as unknown
// options.
constexpr bool kAutomationAllowed = true;  // WebKitWebDriver starts test builds with --automation
#else
constexpr bool kAutomationAllowed = false;
#endif

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread or web engine process exists: what the program keeps is the user's.
  corvella::platform::use_private_umask();
  corvella::platform::return_large_blocks_to_system();
  // The translation catalogue is found from the executable's location and set up before parsing,
  // so even the messages for a bad command line come out translated.
  corvella::platform::use_user_locale(
      corvella::platform::catalogue_folder_for(corvella::platform::current_executable_path()));
  const corvella::AppIdentity identity;
  // argv[0] can be missing when argc is 0; the fixed name is then used in messages and no
  // arguments are read.
  const std::string_view program = argc > 0 ? argv[0] : "corvella-autodownload";
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto line = corvella::parse_command_line(args, kAutomationAllowed);
  // A bad command line prints "<program>: <reason>" and the --help hint on stderr, then exits with
  // kUsageExitCode.
  if (!line.ok()) {
    const std::string hint =
        corvella::fill_text(corvella::platform::tr("Try '%s --help' for more information."), {program});
    std::fprintf(stderr, "%.*s: %s\n%s\n", static_cast<int>(program.size()), program.data(),
                 line.error().c_str(), hint.c_str());
    return corvella::kUsageExitCode;
  }
  // --help is checked before --version, so a command line with both prints only the usage text.
  if (line->help) {
    std::fputs(corvella::usage_text(program, identity).c_str(), stdout);
    return 0;
  }
  if (line->version) {
    std::printf("%s %s\n", std::string(identity.name).c_str(), std::string(identity.version).c_str());
    return 0;
  }

  // Before any display is opened: a second start only hands over to the first.
  auto instance = corvella::platform::gtk::SingleInstance::claim(std::string(identity.identifier));
  // When another instance already runs, this start only asks it to show its window and exits with
  // 0, before any platform or window is made.
  if (instance->role() == corvella::platform::gtk::SingleInstance::Role::handed_over) {
    std::fprintf(stderr, "%s\n",
                 corvella::fill_text(corvella::platform::tr("%s is already running; its window is shown."),
                                     {identity.name})
                     .c_str());
    return 0;
  }

  corvella::platform::gtk::GtkPlatformOptions options;
  options.app_name = identity.name;
  options.app_version = identity.version;
  options.identifier = identity.identifier;
  options.window_icon_rgba = corvella::embed::default_window_icon_rgba();
  options.window_icon_side = corvella::embed::kDefaultWindowIconSide;
  options.automation = line->automation;
  options.dev_certificate_pem = corvella::build::dev_server_certificate();
  if (!options.dev_certificate_pem.empty()) {
    // Only the service's own hosts and the membership host: the stand-ins answer for nothing else.
    for (std::string_view pattern : corvella::build::kRequestAllowList) {
      // A pattern may carry a port after a colon; only the host before it is kept, and a pattern
      // without a colon is kept whole, as find then gives npos.
      const std::string_view host = pattern.substr(0, pattern.find(':'));
      // Wildcard patterns name no single host, so they are skipped.
      if (host.starts_with("*.")) continue;
      if (corvella::download::is_service_host(host, corvella::build::SERVICE_DOMAIN) ||
          host == corvella::build::kMemberstackApiHost) {
        options.dev_certificate_hosts.emplace_back(host);
      }
    }
  }

  // A platform that cannot start is fatal: its error is printed and the process exits with 1.
  auto platform = corvella::platform::gtk::create_gtk_platform(options);
  if (!platform.ok()) {
    std::fprintf(stderr, "fatal: %s could not be run: %s\n", std::string(identity.name).c_str(),
                 platform.error().c_str());
    return 1;
  }
  corvella::Application::Options app_options;
  app_options.background = line->background;
  // The pause length is only present when the parse accepted --test-pause-ms, which needs an
  // automation build.
  if (line->test_pause_ms) app_options.pause_length = std::chrono::milliseconds(*line->test_pause_ms);
  corvella::Application app(identity, platform.value(), app_options);
  // Later starts of the program reach this handler through the single-instance claim.
  instance->set_activate_handler([&app] { app.show_main_window(); });
  // Reached on Quit, with every download cancelled and every worker joined.
  return app.run();
}
