// SPDX-License-Identifier: MIT
#include "platform/gtk/address_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvella::platform::gtk {
namespace {

struct LineCase {
  const char* address;
  bool certificate_ok;
  AddressLine expected;
};

class AddressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(AddressLineTest, ShowsTheSiteInBoldAndTheConnectionAsItIs) {
  const auto& c = GetParam();
  const auto line = address_line(c.address, c.certificate_ok);
  EXPECT_EQ(line.padlock, c.expected.padlock) << c.address;
  EXPECT_EQ(line.scheme, c.expected.scheme) << c.address;
  EXPECT_EQ(line.host, c.expected.host) << c.address;
  EXPECT_EQ(line.rest, c.expected.rest) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressLineTest,
    ::testing::Values(
        LineCase{"https://accounts.example.com/signin/v2?flow=x#top",
                 true,
                 {Padlock::secure, "https://", "accounts.example.com", "/signin/v2?flow=x#top"}},
        LineCase{
            "https://accounts.example.com", true, {Padlock::secure, "https://", "accounts.example.com", ""}},
        // A certificate the engine did not accept: the lock is open though the scheme says https.
        LineCase{"https://accounts.example.com/",
                 false,
                 {Padlock::insecure, "https://", "accounts.example.com", "/"}},
        LineCase{
            "http://127.0.0.1:8080/login", true, {Padlock::insecure, "http://", "127.0.0.1", ":8080/login"}},
        LineCase{"HTTPS://Accounts.Example.com/",
                 true,
                 {Padlock::secure, "HTTPS://", "Accounts.Example.com", "/"}},
        // Credentials never show, and the host after them is the one in bold, not a look-alike
        // placed before an '@'.
        LineCase{"https://accounts.example.com@evil.test/x",
                 true,
                 {Padlock::secure, "https://", "evil.test", "/x"}},
        LineCase{
            "https://user:p@ss@site.test:8443/", true, {Padlock::secure, "https://", "site.test", ":8443/"}},
        LineCase{"https://[::1]:8443/a", true, {Padlock::secure, "https://", "[::1]", ":8443/a"}},
        LineCase{"https://[::1]/a", true, {Padlock::secure, "https://", "[::1]", "/a"}},
        LineCase{"https://site.test?q=a@b", true, {Padlock::secure, "https://", "site.test", "?q=a@b"}},
        LineCase{"about:blank", false, {Padlock::none, "", "", "about:blank"}},
        LineCase{"", false, {Padlock::none, "", "", ""}}));

struct ChangeCase {
  AddressChange change;
  bool loading;
  bool shows;
};

TEST(AddressLineTest, KeepsTheShownPagesAddressUntilANewPageCommits) {
  const std::vector<ChangeCase> cases = {
      // A load that has not committed: the old page is still on screen, so is its address.
      {AddressChange::started, true, false},
      {AddressChange::redirected, true, false},
      {AddressChange::address, true, false},
      {AddressChange::committed, true, true},
      {AddressChange::finished, false, true},
      // A failed load's end while the next one (the offline page) already runs.
      {AddressChange::finished, true, false},
      {AddressChange::load_ended, false, true},
      // The page moves its own address: a fragment, its history.
      {AddressChange::address, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shows_current_address(c.change, c.loading), c.shows)
        << static_cast<int>(c.change) << (c.loading ? " while loading" : " after loading");
  }
}

}  // namespace
}  // namespace corvella::platform::gtk
