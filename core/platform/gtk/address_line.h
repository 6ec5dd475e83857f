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

// What moved the view's address.
enum class AddressChange {
  address,  // the address itself changed
  started,  // a load started; nothing of the new site shows yet
  redirected,
  committed,  // the new page's first content arrived
  finished,
  load_ended,  // the view is loading no longer
};

// Whether the line takes the view's current address now. A load that has not committed leaves
// the old page on screen, so the line keeps that page's address: a page must not be able to put
// another site's name above its own content by starting a load that never arrives.
// `loading`: the view is still loading.
[[nodiscard]] bool shows_current_address(AddressChange change, bool loading);

}  // namespace corvella::platform::gtk
