// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace corvella::signin {

// The hosts that mark a page of the sign-in flow; build-time values.
struct SignInHosts {
  std::string membership_api_host;  // the provider login and its callback live here
  std::string google_domain;        // its "accounts." host and everything under it
};

inline constexpr std::chrono::milliseconds kBlankPageProbeDelay{150};
inline constexpr std::chrono::milliseconds kCallbackPageProbeDelay{800};

// What a finished page load means for the sign-in window.
struct PageLoad {
  enum class Kind {
    other,     // nothing to do
    blank,     // an "about:" page: the captured result may be in its fragment
    callback,  // the membership service's callback page: its script captures the result
  };
  bool sign_in_page = false;  // a page of the provider's or Google's sign-in
  Kind kind = Kind::other;
  std::string fragment;  // blank pages: the fragment without "#", still percent-encoded
};

[[nodiscard]] PageLoad classify_page_load(std::string_view url, const SignInHosts& hosts);

}  // namespace corvella::signin
