# SPDX-License-Identifier: MIT
# The build-time values of the program. Presets set them; one generated header carries them into
# the core and one generated JSON file into the page build, so both halves always agree.

set(CORVELLA_BUILD_FLAVOR "release" CACHE STRING "release, demo or test")

# A release build takes no test switch: each would make it obey a test driver or trust a local CA.
if(CORVELLA_BUILD_FLAVOR STREQUAL "release")
  foreach(_switch CORVELLA_AUTOMATION CORVELLA_EXTRA_CA_FILE CORVELLA_DEV_SERVER_CERT)
    if(${_switch})
      message(FATAL_ERROR "${_switch} is a switch for demo and test builds; a release build refuses it")
    endif()
  endforeach()
endif()
set(CORVELLA_WEB_SITE_HOST "www.corvella.com" CACHE STRING "Host of the web site")
set(CORVELLA_BACKEND_BASE "https://www.corvella.com/web" CACHE STRING "HTTPS address of the web site followed by /web")
set(CORVELLA_SERVICE_DOMAIN "corvella.com" CACHE STRING "Registered domain of the service")
set(CORVELLA_STORAGE_HOSTS "eu.storage.corvella.com;us.storage.corvella.com;ap.storage.corvella.com"
    CACHE STRING "The three regional storage hosts (subdomains of the service domain)")
set(CORVELLA_MEMBERSTACK_PUBLIC_KEY "" CACHE STRING "Memberstack public key; empty means sign-in is not configured")
set(CORVELLA_MEMBERSTACK_API_ORIGIN "https://client.memberstack.com" CACHE STRING "HTTPS origin of Memberstack's client API")
set(CORVELLA_GOOGLE_DOMAIN "google.com" CACHE STRING "Google's main domain")
set(CORVELLA_GOOGLE_STATIC_DOMAIN "gstatic.com" CACHE STRING "Google's static-content domain")
set(CORVELLA_MEMBERSTACK_DOMAIN_COM "memberstack.com" CACHE STRING "Memberstack's main .com domain")
set(CORVELLA_MEMBERSTACK_DOMAIN_IO "memberstack.io" CACHE STRING "Memberstack's .io domain")
# Host part of each allow-list pattern may carry ":port"; the demo stand-ins listen on such ports.
set(CORVELLA_PORT_SUFFIX "" CACHE STRING "Port suffix (\":8443\") added to the service's own hosts in the allow-list")

list(LENGTH CORVELLA_STORAGE_HOSTS _storage_count)
if(NOT _storage_count EQUAL 3)
  message(FATAL_ERROR "CORVELLA_STORAGE_HOSTS must name exactly three hosts")
endif()
string(REGEX REPLACE "^https://([^/:]+).*$" "\\1" _memberstack_api_host "${CORVELLA_MEMBERSTACK_API_ORIGIN}")
string(REGEX MATCH ":[0-9]+$" _memberstack_port "${CORVELLA_MEMBERSTACK_API_ORIGIN}")

# The thirteen request allow-list patterns, in their fixed order.
set(CORVELLA_REQUEST_ALLOW_LIST
  "${CORVELLA_SERVICE_DOMAIN}${CORVELLA_PORT_SUFFIX}"
  "www.${CORVELLA_SERVICE_DOMAIN}${CORVELLA_PORT_SUFFIX}"
  "*.${CORVELLA_SERVICE_DOMAIN}${CORVELLA_PORT_SUFFIX}")
foreach(_host IN LISTS CORVELLA_STORAGE_HOSTS)
  list(APPEND CORVELLA_REQUEST_ALLOW_LIST "${_host}${CORVELLA_PORT_SUFFIX}")
endforeach()
list(APPEND CORVELLA_REQUEST_ALLOW_LIST
  "${_memberstack_api_host}${_memberstack_port}"
  "*.${CORVELLA_MEMBERSTACK_DOMAIN_COM}"
  "*.${CORVELLA_MEMBERSTACK_DOMAIN_IO}"
  "accounts.${CORVELLA_GOOGLE_DOMAIN}"
  "www.${CORVELLA_GOOGLE_DOMAIN}"
  "${CORVELLA_GOOGLE_DOMAIN}"
  "*.${CORVELLA_GOOGLE_STATIC_DOMAIN}")

set(_allow_cpp "")
foreach(_pattern IN LISTS CORVELLA_REQUEST_ALLOW_LIST)
  string(APPEND _allow_cpp "    \"${_pattern}\",\n")
endforeach()
set(CORVELLA_REQUEST_ALLOW_LIST_CPP "${_allow_cpp}")
set(CORVELLA_MEMBERSTACK_API_HOST "${_memberstack_api_host}")

string(STRIP "${CORVELLA_MEMBERSTACK_PUBLIC_KEY}" CORVELLA_MEMBERSTACK_PUBLIC_KEY_TRIMMED)
# A release built without the key starts, but every sign-in says "Sign in unavailable".
if(CORVELLA_BUILD_FLAVOR STREQUAL "release" AND CORVELLA_MEMBERSTACK_PUBLIC_KEY_TRIMMED STREQUAL "")
  message(WARNING "CORVELLA_MEMBERSTACK_PUBLIC_KEY is blank: this release build cannot sign anyone in "
                  "(it shows \"Sign in unavailable\"). Give the service's public key, for example\n"
                  "  cmake --preset release -DCORVELLA_MEMBERSTACK_PUBLIC_KEY=pk_...\n"
                  "(see \"Packaging\" in README.md).")
endif()

set(CORVELLA_PRODUCT_NAME "Corvella Auto-Downloader")
set(CORVELLA_IDENTIFIER "com.corvella.autodownload")

# The core's translations: share/locale beside the program's bin folder, so that a package, an
# install under any prefix and the build tree each find their own.
include(GNUInstallDirs)
set(CORVELLA_TEXT_DOMAIN "corvella-autodownload")
file(RELATIVE_PATH CORVELLA_CATALOGUES_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
