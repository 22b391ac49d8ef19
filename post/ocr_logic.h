// Text recognition of a post's image without windows: the download, the
// image steps before recognition, the request to the maker's service and the
// reading of its answer. The screen (post/ocr_screen.cpp) shows what these
// report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace post::ocr {

inline constexpr const char* kLabel = "Image text.";
inline constexpr const char* kFieldName = "Image information.";
inline constexpr const char* kClose = "Close.";
inline constexpr const char* kHelp =
    "This is the OCR screen. You can close it by pressing tab once the OCR process is finished.";
inline constexpr const char* kFetching = "Fetching image.";
inline constexpr const char* kRunning = "Running OCR.";
inline constexpr const char* kFetchFailed = "Error while fetching image.";
inline constexpr const char* kServiceFailed = "Error while running OCR.";
inline constexpr const char* kNoResult = "An error occurred while requesting the OCR.";
inline constexpr const char* kNotAnImage = "Error while reading the image: the link did not give a picture that can be read.";
inline constexpr const char* kBadAnswer = "Error while running OCR: the service's answer could not be read.";

// The service's address: the setting QUELMO_OCR_URL (the environment
// variable of that name wins over the build's value); when both are empty,
// the maker's host + "/ocr/test.php".
std::string service_url();

struct Limits {
    std::uint64_t max_image_bytes = 32ull << 20;
    std::uint64_t max_pixels = 24'000'000;     // of the downloaded picture, before it is doubled
    long connect_timeout_ms = 15000;
    long download_timeout_ms = 60000;
    long service_timeout_ms = 90000;
    std::uint64_t max_answer_bytes = 4ull << 20;
};

// A picture that cannot be prepared: not one of the formats read here, too
// many pixels, or not decodable.
struct ImageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Width and height from the header of a PNG, JPEG, BMP or WebP picture;
// nullopt for anything else or a damaged header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(std::string_view bytes);

// The steps before recognition: decoded in colour (blue-green-red), scaled by
// 2 both ways, made grey, blurred with a 5 by 5 Gaussian kernel (sigma from
// the kernel size) and encoded as JPEG. Throws ImageError.
std::string prepare_image(std::string_view bytes, std::uint64_t max_pixels = Limits{}.max_pixels);

// The text the service's answer gives to show: its "result" (a text), or
// kNoResult when the object has no "result". Throws std::runtime_error when
// the answer is not a JSON object or its result is not a text.
std::string answer_text(std::string_view body);

// The whole recognition of the picture at `url`, as the OCR screen's worker
// runs it: `show` is told "Running OCR." once the picture is ready; the
// return value is the text of the finished screen (the recognised text or
// an error text). Never throws.
std::string recognise(const std::string& url, const std::string& user_agent,
                      const std::function<void(const std::string&)>& show, const Limits& limits = {});

}  // namespace post::ocr
