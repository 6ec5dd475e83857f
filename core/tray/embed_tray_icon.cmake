# SPDX-License-Identifier: MIT
# Writes the tray images into a C++ source, so the program carries them wherever it is installed.
#   cmake -DINPUT_DIR=icons/tray -DOUTPUT=tray_icon_png.cpp -P embed_tray_icon.cmake
set(states signed-out stopped watching problem)
set(enums signed_out stopped watching problem)
set(arrays "")
set(cases "")
foreach(state enum IN ZIP_LISTS states enums)
  file(READ "${INPUT_DIR}/${state}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const std::uint8_t k_${enum}[] = {\n${bytes}};\n")
  string(APPEND cases "    case TrayIconState::${enum}: return k_${enum};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from icons/tray/*.png by core/tray/embed_tray_icon.cmake.
#include <cstdint>
#include <span>

#include \"tray/tray_icon.h\"

namespace corvella {
namespace {
${arrays}}  // namespace

std::span<const std::uint8_t> tray_icon_png(TrayIconState state) {
  switch (state) {
${cases}  }
  return k_signed_out;
}

}  // namespace corvella
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
