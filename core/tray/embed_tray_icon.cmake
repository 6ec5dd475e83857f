# SPDX-License-Identifier: MIT
# Writes the tray image into a C++ source, so the program carries it wherever it is installed.
#   cmake -DINPUT=icons/tray-icon.png -DOUTPUT=tray_icon_png.cpp -P embed_tray_icon.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from icons/tray-icon.png by core/tray/embed_tray_icon.cmake.
#include <array>
#include <cstdint>
#include <span>

#include \"tray/tray.h\"

namespace corvella {
namespace {
const std::uint8_t kTrayIconPng[] = {
${bytes}};
}  // namespace

std::span<const std::uint8_t> tray_icon_png() { return kTrayIconPng; }

}  // namespace corvella
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
