// The image steps before text recognition, in a module of their own: the
// image libraries they need (and everything those pull in) are loaded only
// when the user first asks for recognition, not at every start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "post/image_steps.h"

extern "C" __attribute__((visibility("default"))) int quelmo_image_steps(const char* data, std::size_t size,
                                                                         std::uint64_t max_pixels,
                                                                         quelmo_image_sink sink, void* ctx) {
    const auto fail = [&](int code, const std::string& why) {
        sink(ctx, why.data(), why.size());
        return code;
    };
    try {
        const cv::Mat raw(1, static_cast<int>(size), CV_8U, const_cast<char*>(data));
        const cv::Mat colour = cv::imdecode(raw, cv::IMREAD_COLOR);
        if (colour.empty()) return fail(QUELMO_IMAGE_FAILED, "the picture could not be decoded");
        if (static_cast<std::uint64_t>(colour.total()) > max_pixels)
            return fail(QUELMO_IMAGE_FAILED, "the picture has too many pixels");
        cv::Mat doubled, grey, blurred;
        cv::resize(colour, doubled, cv::Size(), 2, 2);
        cv::cvtColor(doubled, grey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
        std::vector<uchar> jpeg;
        if (!cv::imencode(".jpg", blurred, jpeg)) return fail(QUELMO_IMAGE_FAILED, "the picture could not be encoded");
        sink(ctx, reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        return QUELMO_IMAGE_OK;
    } catch (const cv::Exception& e) {
        return fail(QUELMO_IMAGE_FAILED, e.what());
    } catch (const std::exception& e) {
        return fail(QUELMO_IMAGE_FAILED, e.what());
    } catch (...) {
        return fail(QUELMO_IMAGE_FAILED, "the picture could not be prepared");
    }
}
