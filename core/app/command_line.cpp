// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <charconv>

#include "platform/posix/translation.h"
#include "util/fill_text.h"

namespace corvella {

namespace {

using platform::tr;

// The pause length follows the equals sign in the same argument, as in --test-pause-ms=250.
constexpr std::string_view kTestPauseOption = "--test-pause-ms=";

// An option and what it does, the descriptions lined up after the longest option.
std::string option_line(std::string_view option, const char* description) {
  // Two spaces of indent plus the longest option, "--background", make 14 characters, so its
  // description starts after two spaces at column 16, while "--version" gets five.
  constexpr std::size_t kColumn = 16;
  std::string line = "  " + std::string(option);
  line.append(kColumn - line.size(), ' ');
  return line + description + "\n";
}

}  // namespace

// Each argument is checked in turn and the first one not understood ends the parse with an error;
// a repeated flag is harmless, and a later --test-pause-ms replaces an earlier one.
Result<CommandLine> parse_command_line(std::span<const std::string_view> args, bool automation_allowed) {
  CommandLine line;
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--background") {
      line.background = true;
    } else if (arg == "--automation" && automation_allowed) {
      line.automation = true;
    } else if (arg.starts_with(kTestPauseOption) && automation_allowed) {
      const std::string_view digits = arg.substr(kTestPauseOption.size());
      long long ms = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      // Refuses an empty value, trailing text ("250ms" stops the parse at 'm'), a number too large
      // for long long, and zero or negative values such as "-5", which from_chars reads as
      // negative.
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || ms <= 0) {
        return fail_text(fill_text(tr("'%s' needs a positive whole number of milliseconds"), {arg}));
      }
      line.test_pause_ms = ms;
    } else if (arg.starts_with("-")) {
      return fail_text(fill_text(tr("unknown option '%s'"), {arg}));
    } else {
      return fail_text(fill_text(tr("unexpected argument '%s'"), {arg}));
    }
  }
  return line;
}

std::string usage_text(std::string_view program, const AppIdentity& identity) {
  // Only --background appears in the usage line and the option list; the test-build options are
  // left out.
  std::string text = fill_text(tr("Usage: %s [--background]"), {program}) + "\n\n";
  // TRANSLATORS: %s is the program's name, "Corvella Auto-Downloader".
  const char* about =
      tr("%s watches a folder of your cloud storage and downloads new files into a local folder.");
  text += fill_text(about, {identity.name}) + "\n";
  text += std::string(tr("A second start shows the window of the one already running.")) + "\n\n";
  text += std::string(tr("Options:")) + "\n";
  text += option_line("--background", tr("start without showing the window (when a tray icon can show it)"));
  text += option_line("--version", tr("print the version and exit"));
  text += option_line("-h, --help", tr("print this help and exit"));
  return text;
}

}  // namespace corvella
