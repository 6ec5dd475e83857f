// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::net {

// The URL Standard's "domain to ASCII" with beStrict false: UTS #46 non-transitional processing
// without the hyphen and DNS length checks. `domain` is well-formed UTF-8 and already
// percent-decoded. Fails with "invalid domain".
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace corvella::net
