// SPDX-License-Identifier: MIT
// What the sign-in window's address line shows of an address. Plain logic without GTK, so that
// it is tested on its own; gtk_signin_address.cpp draws it.
#pragma once

#include <string>
#include <string_view>

namespace corvella::platform::gtk {

enum class Padlock {
  none,      // not a web address (a blank page, the program's own page)
  secure,    // https with a certificate the engine accepted
  insecure,  // plain http, or https with certificate errors
};

struct AddressLine {
  Padlock padlock = Padlock::none;
  std::string scheme;  // "https://", shown faint
  std::string host;    // shown bold: the site that asks for the password
  std::string rest;    // port, path, query and fragment
};

// `certificate_ok`: the engine holds a certificate for the page and found no error in it.
// Credentials in the address (user:password@) are never shown.
[[nodiscard]] AddressLine address_line(std::string_view address, bool certificate_ok);

}  // namespace corvella::platform::gtk
