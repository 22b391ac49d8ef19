/*
 * Turns the picture behind a link into text by way of a recognition service. recognise runs the
 * stages in order on the calling thread: download, prepare_image, upload, answer_text.
 * prepare_image reads the picture's size from its header before anything is decoded, then passes
 * the bytes to a separately loaded module that returns a JPEG. That module is looked for once per
 * run and its entry point is kept in a static shared by later calls. The helpers report trouble by
 * throwing, and recognise turns it into the message of the stage that failed.
 */
#include "post/ocr_logic.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/wxg.h"
#include "platform/http.h"
#include "post/image_steps.h"
#include "post/media_logic.h"

#ifndef QUELMO_IMAGE_STEPS_BUILT
#define QUELMO_IMAGE_STEPS_BUILT ""
#endif
#ifndef QUELMO_OCR_URL_DEFAULT
#define QUELMO_OCR_URL_DEFAULT ""
#endif

namespace post::ocr {

std::string service_url() {
    const char* env = std::getenv("QUELMO_OCR_URL");
    // A variable that is set but empty counts as unset. The environment wins over the build's
    // default, and the maker's host is used when neither gives an address.
    std::string url = env && *env ? env : QUELMO_OCR_URL_DEFAULT;
    if (url.empty()) url = core::maker_host() + "/ocr/test.php";
    return url;
}

// ------------------------------------------------------------ picture size

namespace {

// The readers below do no bounds check, so callers must test the size first. The cast to unsigned
// char matters where char is signed: a byte of 0xFF would otherwise become -1 and fill the upper
// bits.
std::uint32_t be16(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
           static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t at) {
    return le16(b, at) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16);
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// Walks the segments that follow the two-byte start marker until a frame header turns up. A
// segment's length counts its own two bytes but not the marker's: FF E0 00 10 at offset 2 has
// length 16, so the next marker is at 2 + 2 + 16 = 20.
Size jpeg_size(std::string_view b) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::uint32_t length = be16(b, at + 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame, so they
        // are skipped like other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return std::nullopt;
            // After marker, length and one precision byte comes the height at 5 and then the width
            // at 7; the pair is given width first.
            return std::make_pair(be16(b, at + 7), be16(b, at + 5));
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before the data
        at += 2 + length;
    }
    return std::nullopt;
}

Size webp_size(std::string_view b) {
    // The extended form reads furthest, three bytes from offset 27, so 30 bytes cover the three
    // forms below.
    if (b.size() < 30) return std::nullopt;
    const std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8 ") {
        // The lower 14 bits are the size; the upper two hold a scaling hint and are masked off.
        return std::make_pair(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        // Width and height are packed as 14 bits each and stored less one, so a width of 640 is
        // held as 639.
        const std::uint32_t bits = le32(b, 21);
        return std::make_pair((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") {
        return std::make_pair(le24(b, 24) + 1, le24(b, 27) + 1);
    }
    return std::nullopt;
}

}  // namespace

Size image_size(std::string_view b) {
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
        return std::make_pair(be32(b, 16), be32(b, 20));
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
        return jpeg_size(b);
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        const auto w = static_cast<std::int32_t>(le32(b, 18));
        const auto h = static_cast<std::int32_t>(le32(b, 22));
        // A negative height marks a picture stored top row first, and its absolute value is used.
        // INT32_MIN is refused because its negation does not fit the type.
        if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
        return std::make_pair(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h));
    }
    if (b.size() >= 16 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return webp_size(b);
    return std::nullopt;
}

// ------------------------------------------------------------ image steps

namespace {

// The image libraries come with the module that uses them, loaded at the
// first recognition: beside the program, or where the build put it (the
// tests run from other folders).
quelmo_image_steps_fn image_steps() {
    static std::once_flag once;
    static quelmo_image_steps_fn fn = nullptr;
    // The search runs once, also when it fails: without a usable module fn stays null and later
    // calls return null without looking again.
    std::call_once(once, [] {
        std::vector<std::string> places;
        char exe[4096];
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string dir(exe, static_cast<std::size_t>(n));
            dir.resize(dir.rfind('/') + 1);
            places.push_back(dir + QUELMO_IMAGE_STEPS_FILE);
        }
        if (*QUELMO_IMAGE_STEPS_BUILT) places.emplace_back(QUELMO_IMAGE_STEPS_BUILT);
        for (const auto& place : places) {
            // RTLD_NOW makes a missing dependency or symbol fail here, where the next place can be
            // tried, and not in the middle of a call. A module that has the entry point stays
            // open, since fn points into it.
            if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                fn = reinterpret_cast<quelmo_image_steps_fn>(::dlsym(module, "quelmo_image_steps"));
                if (fn) return;
                ::dlclose(module);
            }
        }
    });
    return fn;
}

}  // namespace

std::string prepare_image(std::string_view bytes, std::uint64_t max_pixels) {
    // The decoder allocates the whole picture before anything else can look
    // at it, so the size its header claims is checked first.
    const auto size = image_size(bytes);
    if (!size) throw ImageError("not a picture in a format read here");
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
    const std::uint64_t pixels = static_cast<std::uint64_t>(size->first) * size->second;
    if (pixels == 0 || pixels > max_pixels) throw ImageError("the picture has too many pixels");
    const auto steps = image_steps();
    if (!steps) throw ImageError("the program's image module (" QUELMO_IMAGE_STEPS_FILE ") could not be loaded");
    std::string out;
    // The sink copies the bytes into out, because the module's buffer is gone once the call
    // returns. On failure out holds the reason instead of a JPEG.
    const int rc = steps(
        bytes.data(), bytes.size(), max_pixels,
        [](void* ctx, const char* b, std::size_t n) { static_cast<std::string*>(ctx)->assign(b, n); }, &out);
    if (rc != QUELMO_IMAGE_OK) throw ImageError(out);
    return out;
}

// ------------------------------------------------------------ the answer

std::string answer_text(std::string_view body) {
    const auto answer = nlohmann::json::parse(body);  // throws on text that is not JSON
    if (!answer.is_object()) throw std::runtime_error("the answer is not a JSON object");
    auto it = answer.find("result");
    // An object without a result is an ordinary outcome with its own message, while a result of
    // another type, as in {"result": 5}, is an error.
    if (it == answer.end()) return kNoResult;
    if (!it->is_string()) throw std::runtime_error("the result is not a text");
    return it->get<std::string>();
}

// ------------------------------------------------------------ the worker

std::string recognise(const std::string& url, const std::string& user_agent,
                      const std::function<void(const std::string&)>& show, const Limits& limits) {
    namespace http = platform::http;
    // Each stage has its own try block, so the returned text tells which one failed.
    std::string picture;
    try {
        if (!media::is_web_link(url)) return kFetchFailed;
        http::Request request;
        request.url = url;
        request.user_agent = user_agent;
        request.connect_timeout_ms = limits.connect_timeout_ms;
        request.timeout_ms = limits.download_timeout_ms;
        request.max_body_bytes = limits.max_image_bytes;
        auto answer = http::perform(request);
        if (answer.status < 200 || answer.status >= 300) return kFetchFailed;
        picture = std::move(answer.body);
    } catch (...) {
        return kFetchFailed;
    }

    std::string jpeg;
    try {
        jpeg = prepare_image(picture, limits.max_pixels);
    } catch (...) {
        return kNotAnImage;
    }
    // The downloaded bytes are no longer needed, and their memory can be given back before the
    // wait for the service.
    picture.clear();
    picture.shrink_to_fit();
    try {
        if (show) show(kRunning);
    } catch (...) {
        // What the screen shows meanwhile does not stop the recognition.
    }

    std::string body;
    try {
        http::Request request;
        request.method = "POST";
        request.url = service_url();
        request.user_agent = user_agent;
        request.form = {{"image", std::move(jpeg)}};
        request.connect_timeout_ms = limits.connect_timeout_ms;
        // The service has a time limit of its own, apart from the one for the download.
        request.timeout_ms = limits.service_timeout_ms;
        request.max_body_bytes = limits.max_answer_bytes;
        body = http::perform(request).body;
    } catch (...) {
        return kServiceFailed;
    }
    try {
        return answer_text(body);
    } catch (...) {
        return kBadAnswer;
    }
}

}  // namespace post::ocr
