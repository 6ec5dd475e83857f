# SPDX-License-Identifier: MIT
# Writes the trusted TLS roots into a C++ source: every certificate of the public set's folder
# (Mozilla's, as Debian ships it), plus (demo and test builds) the local CA of the stand-ins.
#   cmake -DDIR=<folder of .crt files> -DEXTRA=<pem or empty> -DOUT=<cpp> -P EmbedRoots.cmake
file(GLOB files "${DIR}/*.crt")
list(SORT files)
set(content "")
foreach(file IN LISTS files)
  file(READ "${file}" one)
  string(APPEND content "${one}\n")
endforeach()
if(EXTRA)
  if(NOT EXISTS "${EXTRA}")
    message(FATAL_ERROR "The local CA ${EXTRA} does not exist yet: run dev/make-ca.sh first")
  endif()
  file(READ "${EXTRA}" extra)
  string(APPEND content "\n${extra}")
endif()
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" certificates "${content}")
list(LENGTH certificates count)
if(count EQUAL 0)
  message(FATAL_ERROR "No certificate found in ${DIR}: install Debian's ca-certificates")
endif()
# One literal per certificate keeps every string literal far below the compilers' length limits.
set(body "")
foreach(certificate IN LISTS certificates)
  string(APPEND body "    R\"PEM(${certificate}\n)PEM\",\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the public CA set. Do not edit.
#include <array>
#include <string>
#include <string_view>

#include \"net/http_client.h\"

namespace corvella::net {
namespace {
constexpr std::array<std::string_view, ${count}> kRoots{
${body}};
}  // namespace

std::string_view builtin_trusted_roots() {
  static const std::string roots = [] {
    std::string all;
    for (auto root : kRoots) all.append(root);
    return all;
  }();
  return roots;
}

}  // namespace corvella::net
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
