// SPDX-License-Identifier: MIT
// The core's texts in the user's language: the placeholders of a translated text, and the program's
// tray, notice and help on a desktop whose language has a catalogue, and on one whose has none.
#include "platform/posix/translation.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/app_harness.h"
#include "tray/tray_menu.h"
#include "util/build_config.h"
#include "util/fill_text.h"

namespace corvella {
namespace {

// One table row: a text handed to fill_text and what it must become.
struct FillCase {
  const char* text;
  const char* filled;  // with the values "one" and "two"
};

class FillTextTest : public ::testing::TestWithParam<FillCase> {};

// Every row is filled with exactly two values, so any placeholder asking for a third or later
// value has nothing to take.
TEST_P(FillTextTest, PutsTheValuesWhereTheTextSays) {
  EXPECT_EQ(fill_text(GetParam().text, {"one", "two"}), GetParam().filled);
}

// Besides the rows explained inline, "%1$s%1$s" shows that one value can be used twice, and the
// UTF-8 quote bytes around %s pass through untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, FillTextTest,
    ::testing::Values(FillCase{"%s and %s", "one and two"},
                      // A language that needs the other order numbers them.
                      FillCase{"%2$s before %1$s", "two before one"}, FillCase{"%1$s%1$s", "oneone"},
                      FillCase{"100%% of %s", "100% of one"}, FillCase{"\xE2\x80\x9E%s\xE2\x80\x9C", "„one“"},
                      FillCase{"", ""},
                      // A catalogue asking for more than there is gets nothing, never a stray read.
                      FillCase{"%s, %s, %s", "one, two, "}, FillCase{"[%3$s]", "[]"},
                      // Only %s, %N$s and %% are placeholders; anything else stays as written.
                      FillCase{"%d %0$s %1234$s %$s %", "%d %0$s %1234$s %$s %"}, FillCase{"%2$", "%2$"}));

TEST(FillTextTest, WithoutValuesEveryPlaceholderIsEmpty) {
  // With an empty value list both the plain %s and %2$s become nothing, leaving "a" + "b" + "c".
  EXPECT_EQ(fill_text("a%sb%2$sc", {}), "abc");
}

// Installed under any prefix, or run from the build, the program finds the catalogues laid out
// beside it.
TEST(CatalogueFolderTest, IsShareLocaleBesideTheProgramsFolder) {
  // The folder is two levels up from the program, then share/locale:
  // /usr/bin/corvella-autodownload gives /usr, hence /usr/share/locale.
  EXPECT_EQ(platform::catalogue_folder_for("/usr/bin/corvella-autodownload"), "/usr/share/locale");
  EXPECT_EQ(platform::catalogue_folder_for("/home/u/.local/bin/corvella-autodownload"),
            "/home/u/.local/share/locale");
  // This path goes up through ".." and must still compare equal to the build's catalogue folder,
  // so the result has to come back without the ".." steps.
  EXPECT_EQ(platform::catalogue_folder_for(std::string(CORVELLA_BUILD_CATALOGUES) +
                                           "/../../core/corvella-autodownload"),
            CORVELLA_BUILD_CATALOGUES);
  // An empty program path falls back to the installed folder taken from the build configuration.
  EXPECT_EQ(platform::catalogue_folder_for(""), std::string(build::kInstalledCatalogueFolder));
}

// The program as started on a desktop whose locale is German (scripts/setup.sh installs it) and whose
// LANGUAGE names the language of the texts, in UTC. Everything is put back afterwards.
class Desktop {
 public:
  // setlocale's returned pointer can be overwritten by a later setlocale call, so the current
  // locale name is copied into a std::string before anything changes it.
  explicit Desktop(const char* language) : previous_locale_(std::setlocale(LC_ALL, nullptr)) {
    set("LC_ALL", "de_DE.UTF-8");
    set("LANGUAGE", language);
    set("TZ", "UTC");
    // Called only after LC_ALL, LANGUAGE and TZ are set, so it sees the German locale and the
    // chosen language, and reads the catalogues from the build tree.
    platform::use_user_locale(CORVELLA_BUILD_CATALOGUES);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  Desktop(Desktop&&) = delete;
  Desktop& operator=(Desktop&&) = delete;
  ~Desktop() {
    // Every variable set() touched is put back: its old value if it had one, otherwise it is
    // removed, so an unset TZ or LANGUAGE does not come back as an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // tzset makes the C library reread the restored TZ before the locale is put back.
    tzset();
    std::setlocale(LC_ALL, previous_locale_.c_str());
  }

  [[nodiscard]] static bool german_locale_installed() {
    // Reads the message category the process actually holds rather than the environment, so a
    // machine without the generated locale is caught and the tests stop with kNotInstalled.
    return std::string(std::setlocale(LC_MESSAGES, nullptr)) == "de_DE.UTF-8";
  }

 private:
  void set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    // The earlier value, or its absence, is saved before setenv overwrites it; tzset then runs
    // after every change so local times always follow the current TZ.
    saved_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    setenv(name, value, 1);
    tzset();
  }

  std::string previous_locale_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

constexpr const char* kNotInstalled = "the de_DE.UTF-8 locale is missing: scripts/setup.sh generates it";

// 2026-12-15 12:00 UTC, and a pause that ends at 13:05 that day.
constexpr std::int64_t kNoon = 1'797'336'000'000;
// 65 minutes × 60,000 ms = 3,900,000 ms after noon, so each language must show the pause ending at
// 13:05.
constexpr std::uint64_t kPausedUntil = kNoon + std::int64_t{65} * 60'000;

struct LanguageCase {
  const char* language;
  // Each field is compared with the output of a different call: menu labels, count lines, status
  // line, tooltip, notice title, help text.
  std::vector<std::string> watching_menu;  // one file downloaded so far
  const char* no_files;
  const char* two_files;
  const char* paused;
  const char* paused_tooltip;
  const char* not_watching_notice;
  const char* help_version_line;
};

class DesktopLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DesktopLanguageTest, TheTrayReadsInTheDesktopsLanguage) {
  // The Desktop is built before the harness, so the application is created under the German locale
  // and the chosen language.
  const Desktop desktop(GetParam().language);
  ASSERT_TRUE(Desktop::german_locale_installed()) << kNotInstalled;
  testing::AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  ASSERT_TRUE(
      harness.call("update_tray_menu", {{"watching", true}, {"sessionCount", 1}, {"signedIn", true}}).ok());
  std::vector<std::string> labels;
  // These labels come from the fake tray after the page's update_tray_menu call, so they pass
  // through the whole application; the checks below call build_tray_menu and tray_tooltip directly
  // with kNoon as the current time.
  for (const auto& entry : harness.fake->tray->menu) labels.push_back(entry.label);
  EXPECT_EQ(labels, GetParam().watching_menu);

  // Entry 1 is the session count line and entry 0 the status line, matching the order of
  // watching_menu; counts 0 and 2 show the plural forms.
  EXPECT_EQ(build_tray_menu({false, 0, true}, kNoon)[1].label, GetParam().no_files);
  EXPECT_EQ(build_tray_menu({false, 2, true}, kNoon)[1].label, GetParam().two_files);
  const TrayStatus paused{true, 2, true, false, false, true, kPausedUntil};
  EXPECT_EQ(build_tray_menu(paused, kNoon)[0].label, GetParam().paused);
  EXPECT_EQ(tray_tooltip("Corvella Auto-Downloader", paused, kNoon), GetParam().paused_tooltip);
}

TEST_P(DesktopLanguageTest, TheNoticeAtLoginAndTheHelpReadInTheDesktopsLanguage) {
  const Desktop desktop(GetParam().language);
  ASSERT_TRUE(Desktop::german_locale_installed()) << kNotInstalled;
  Application::Options options;
  // background = true starts the application as at login, the one start that may show the
  // not-watching notice.
  options.background = true;
  testing::AppHarness harness({}, options);
  ASSERT_TRUE(harness.app->setup().ok());
  ASSERT_TRUE(
      harness.call("update_tray_menu", {{"watching", false}, {"sessionCount", 0}, {"signedIn", true}}).ok());
  // A stopped status after a login start must raise exactly one notification, whose title is in
  // the desktop's language.
  ASSERT_EQ(harness.fake->notifications.size(), 1U);
  EXPECT_EQ(harness.fake->notifications[0].title, GetParam().not_watching_notice);

  const std::string help = usage_text("corvella-autodownload", AppIdentity{});
  // The sought text includes the newline and the spacing before --version, so both the translation
  // and its column layout in the help are checked.
  EXPECT_NE(help.find(GetParam().help_version_line), std::string::npos) << help;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DesktopLanguageTest,
    ::testing::Values(
        LanguageCase{
            "de",
            {"Downloader: Aktiv", "1 Datei in dieser Sitzung heruntergeladen", "",
             "F\u00fcr 1 Stunde pausieren", "Bis morgen pausieren", "\u00dcberwachung beenden",
             "Fenster \u00f6ffnen \u2026", "Beenden"},
            "0 Dateien in dieser Sitzung heruntergeladen",
            "2 Dateien in dieser Sitzung heruntergeladen",
            "Downloader: Pausiert bis 13:05",
            "Corvella Auto-Downloader \u2013 Pausiert bis 13:05",
            "Corvella \u00fcberwacht nicht \u2013 \u00f6ffnen Sie es, um die \u00dcberwachung zu starten",
            "\n  --version     Version ausgeben und beenden\n"},
        // French counts nothing in the singular.
        LanguageCase{"fr",
                     {"Downloader\u00a0: actif", "1 fichier t\u00e9l\u00e9charg\u00e9 pendant cette session",
                      "", "Mettre en pause pendant 1 heure", "Mettre en pause jusqu\u2019\u00e0 demain",
                      "Arr\u00eater la surveillance", "Ouvrir la fen\u00eatre\u2026", "Quitter"},
                     "0 fichier t\u00e9l\u00e9charg\u00e9 pendant cette session",
                     "2 fichiers t\u00e9l\u00e9charg\u00e9s pendant cette session",
                     "Downloader\u00a0: en pause jusqu\u2019\u00e0 13:05",
                     "Corvella Auto-Downloader \u2014 En pause jusqu\u2019\u00e0 13:05",
                     "Corvella ne surveille pas \u2014 ouvrez-le pour lancer la surveillance",
                     "\n  --version     afficher la version et quitter\n"},
        LanguageCase{
            "es",
            {"Downloader: activo", "1 archivo descargado en esta sesi\u00f3n", "", "Pausar durante 1 hora",
             "Pausar hasta ma\u00f1ana", "Dejar de vigilar", "Abrir la ventana\u2026", "Salir"},
            "0 archivos descargados en esta sesi\u00f3n",
            "2 archivos descargados en esta sesi\u00f3n",
            "Downloader: en pausa hasta las 13:05",
            "Corvella Auto-Downloader \u2014 En pausa hasta las 13:05",
            "Corvella no est\u00e1 vigilando: \u00e1brelo para empezar",
            "\n  --version     mostrar la versi\u00f3n y salir\n"},
        // A language without a catalogue keeps the English texts.
        LanguageCase{"it",
                     {"Downloader: Active", "1 file downloaded this session", "", "Pause for 1 hour",
                      "Pause until tomorrow", "Stop watching", "Open window\u2026", "Quit"},
                     "0 files downloaded this session",
                     "2 files downloaded this session",
                     "Downloader: Paused until 13:05",
                     "Corvella Auto-Downloader \u2014 Paused until 13:05",
                     "Corvella is not watching \u2014 open it to start",
                     "\n  --version     print the version and exit\n"}));

// Numbers stay as JSON and HTTP write them whatever the desktop's language: a German locale would
// write 1,5.
TEST(DesktopLocaleTest, NumbersStayInTheCLocaleWhileTheRestFollowsTheDesktop) {
  const Desktop desktop("de");
  ASSERT_TRUE(Desktop::german_locale_installed()) << kNotInstalled;
  // Time formats follow the desktop while LC_NUMERIC stays "C", so printf, strtod and the JSON
  // writer all keep the dot as the decimal separator.
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "de_DE.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::array<char, 16> printed{};
  std::snprintf(printed.data(), printed.size(), "%.1f", 1.5);
  EXPECT_STREQ(printed.data(), "1.5");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
  EXPECT_EQ(bridge::Json::parse("[1.5]").dump(), "[1.5]");
}

}  // namespace
}  // namespace corvella
