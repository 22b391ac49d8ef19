// The start-up sound, FLAC data held as base64 text.
#pragma once

#include <string_view>

namespace core {

// Base64 text of the FLAC data of the start-up sound.
std::string_view logo_base64();

}  // namespace core
