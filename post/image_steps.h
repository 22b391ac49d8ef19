// The boundary between the program and its image-steps module: plain C
// types only, so no exception or library object crosses it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

enum { QUELMO_IMAGE_OK = 0, QUELMO_IMAGE_FAILED = 1 };

// Receives the JPEG on success, the reason on failure.
typedef void (*quelmo_image_sink)(void* ctx, const char* bytes, std::size_t n);

// Decodes the picture, doubles it, makes it grey, blurs it and encodes it as
// JPEG. Returns QUELMO_IMAGE_OK or QUELMO_IMAGE_FAILED; never throws.
typedef int (*quelmo_image_steps_fn)(const char* data, std::size_t size, std::uint64_t max_pixels,
                                     quelmo_image_sink sink, void* ctx);

}  // extern "C"

// The module's file name, looked for beside the program.
#define QUELMO_IMAGE_STEPS_FILE "libquelmo-image-steps.so"
