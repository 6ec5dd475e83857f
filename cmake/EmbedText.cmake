# SPDX-License-Identifier: MIT
# Writes one text file into a C++ source as `std::string_view <FUNCTION>()` in namespace
# <NAMESPACE>; an empty INPUT gives an empty text.
#   cmake -DINPUT=<file or empty> -DOUT=<cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedText.cmake
set(content "")
if(INPUT)
  if(NOT EXISTS "${INPUT}")
    message(FATAL_ERROR "${INPUT} does not exist yet: run dev/make-ca.sh first")
  endif()
  file(READ "${INPUT}" content)
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${INPUT}. Do not edit.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${FUNCTION}() {
  return R\"TEXT(${content})TEXT\";
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
