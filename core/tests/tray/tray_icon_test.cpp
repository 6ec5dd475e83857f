// SPDX-License-Identifier: MIT
#include "tray/tray_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "support/app_harness.h"

namespace corvella {
namespace {

struct StateCase {
  TrayStatus status;
  TrayIconState state;
  const char* name;
};

class TrayIconStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TrayIconStateTest, EachStatusHasItsGlyph) {
  // Two mappings are checked in one step: status to icon state, then state to the theme icon name.
  EXPECT_EQ(tray_icon_state(GetParam().status), GetParam().state);
  EXPECT_EQ(tray_icon_name(GetParam().state), GetParam().name);
}

// {watching, sessionCount, signedIn, problem}
INSTANTIATE_TEST_SUITE_P(Table, TrayIconStateTest,
                         ::testing::Values(StateCase{{false, 0, false, false},
                                                     TrayIconState::signed_out,
                                                     "com.corvella.autodownload-tray-signed-out-symbolic"},
                                           StateCase{{false, 0, false, true},
                                                     TrayIconState::signed_out,
                                                     "com.corvella.autodownload-tray-signed-out-symbolic"},
                                           StateCase{{false, 3, true, false},
                                                     TrayIconState::stopped,
                                                     "com.corvella.autodownload-tray-stopped-symbolic"},
                                           StateCase{{true, 3, true, false},
                                                     TrayIconState::watching,
                                                     "com.corvella.autodownload-tray-watching-symbolic"},
                                           StateCase{{true, 3, true, true},
                                                     TrayIconState::problem,
                                                     "com.corvella.autodownload-tray-problem-symbolic"},
                                           StateCase{{false, 3, true, true},
                                                     TrayIconState::problem,
                                                     "com.corvella.autodownload-tray-problem-symbolic"}));

// --- the built-in glyphs stay visible on dark and on light panels ------------------------------

struct Rgba {
  // Four bytes per pixel, red, green, blue, alpha, row after row with no padding.
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// Any decoding failure returns an Rgba with width 0, which the glyph test catches with its
// ASSERT_GT on the width.
Rgba decode(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return out;
  // The output format is set before PNG_IMAGE_SIZE, since the buffer size depends on it.
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows; no colour map and no background are given.
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

double linear(std::uint8_t channel) {
  // Converts one sRGB channel to linear light: 0 gives 0.0, 255 gives 1.0, and values up to about
  // 10 use the straight-line part.
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// WCAG relative luminance and contrast ratio.
double luminance(const std::uint8_t* rgb) {
  return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}
double contrast(double a, double b) {
  // The ratio runs from 1 to 21: white against black is 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class TrayGlyphTest : public ::testing::TestWithParam<TrayIconState> {};

// Panels the glyph sits on: the extremes, and the common dark grey of dark desktop panels.
struct Panel {
  const char* name;
  std::uint8_t rgb[3];
  double least_contrast;
};
// A single glyph colour meeting all three limits needs a luminance between about 0.15 and 0.3: at
// least 0.1 and at most 0.3 for black and white, and at least about 0.15 against the dark grey,
// whose luminance is about 0.03.
constexpr Panel kPanels[] = {
    {"black", {0, 0, 0}, 3.0},
    {"white", {255, 255, 255}, 3.0},
    {"dark grey #303030", {0x30, 0x30, 0x30}, 2.5},
};

TEST_P(TrayGlyphTest, StandsOutOnDarkAndLightPanels) {
  const Rgba image = decode(tray_icon_png(GetParam()));
  ASSERT_GT(image.width, 0) << "the built-in image does not decode";
  EXPECT_EQ(image.width, 44);
  EXPECT_EQ(image.height, 44);
  // The glyph is its opaque pixels; edge pixels are blended by the panel and do not count.
  int opaque = 0;
  // Counts, separately for each panel, how many opaque pixels reach that panel's contrast.
  int readable[std::size(kPanels)] = {};
  // The i + 3 bound skips an incomplete last pixel; only fully opaque pixels count, since
  // semi-transparent ones are mixed with the panel.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i + 3] != 255) continue;
    ++opaque;
    const double l = luminance(&image.pixels[i]);
    for (std::size_t p = 0; p < std::size(kPanels); ++p) {
      if (contrast(l, luminance(kPanels[p].rgb)) >= kPanels[p].least_contrast) ++readable[p];
    }
  }
  const int area = image.width * image.height;
  // For the checked 44 × 44 = 1936 pixels this means more than 387 opaque ones.
  EXPECT_GT(opaque, area / 5) << "too little of the glyph is solid to be seen";
  for (std::size_t p = 0; p < std::size(kPanels); ++p) {
    // Integer division rounds the required share down: 400 opaque pixels need 380 readable ones on
    // each panel.
    EXPECT_GE(readable[p], opaque * 95 / 100) << "on a " << kPanels[p].name << " panel";
  }
}

INSTANTIATE_TEST_SUITE_P(States, TrayGlyphTest,
                         ::testing::Values(TrayIconState::signed_out, TrayIconState::stopped,
                                           TrayIconState::watching, TrayIconState::problem));

// Compares the decoded pixels of every pair of states, so no two states may share an image.
TEST(TrayGlyphTest, EveryStateLooksDifferent) {
  const TrayIconState states[] = {TrayIconState::signed_out, TrayIconState::stopped, TrayIconState::watching,
                                  TrayIconState::problem};
  for (auto a : states) {
    for (auto b : states) {
      if (a == b) continue;
      EXPECT_NE(decode(tray_icon_png(a)).pixels, decode(tray_icon_png(b)).pixels);
    }
  }
}

// The icon follows what the page reports: name from the theme, image as the fallback.
TEST(TrayIconUpdateTest, UpdateTrayMenuSwitchesTheGlyph) {
  testing::AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  auto& icon = *harness.fake->tray;
  // Before the page reports anything the icon shows the signed-out state.
  EXPECT_EQ(icon.icon_name, tray_icon_name(TrayIconState::signed_out));
  ASSERT_TRUE(
      harness.call("update_tray_menu", {{"watching", true}, {"sessionCount", 0}, {"signedIn", true}}).ok());
  EXPECT_EQ(icon.icon_name, tray_icon_name(TrayIconState::watching));
  ASSERT_TRUE(harness
                  .call("update_tray_menu",
                        {{"watching", true}, {"sessionCount", 0}, {"signedIn", true}, {"problem", true}})
                  .ok());
  EXPECT_EQ(icon.icon_name, tray_icon_name(TrayIconState::problem));
  EXPECT_FALSE(harness
                   .call("update_tray_menu",
                         {{"watching", true}, {"sessionCount", 0}, {"signedIn", true}, {"problem", 1}})
                   .ok());
  // The call with a number for problem fails, and the icon keeps the state from the last valid
  // report.
  EXPECT_EQ(icon.icon_name, tray_icon_name(TrayIconState::problem));
}

}  // namespace
}  // namespace corvella
