// The image steps before text recognition, the service's answer, and the
// whole recognition over real HTTP against the fake server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "post/ocr_logic.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

using namespace post::ocr;

// Gives the picture as a file's bytes in the format named by the extension. The check is non-fatal
// because fatal ones can't be used in a function that returns a value.
std::string encode(const cv::Mat& m, const char* ext) {
    std::vector<uchar> out;
    EXPECT_TRUE(cv::imencode(ext, m, out));
    return std::string(out.begin(), out.end());
}

// The default flag keeps the stored channel count, so a grey picture comes back with one channel;
// the usual colour flag would turn it into three. Bytes that are no picture give an empty matrix.
cv::Mat decode(const std::string& bytes, int flags = cv::IMREAD_UNCHANGED) {
    // Wraps the bytes as a single row without copying them. The cast is needed because the
    // constructor takes a writable pointer, though decoding only reads.
    const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
    return cv::imdecode(raw, flags);
}

TEST(PrepareImage, AGreyJpegTwiceTheSize) {
    // Left half pure blue, right half pure red (blue-green-red order): the
    // grey levels tell the channel order apart (blue 29, red 76).
    cv::Mat picture(20, 30, CV_8UC3, cv::Scalar(255, 0, 0));
    // The matrix above is given as rows and columns, 20 high and 30 wide, while the rectangle is
    // x, y, width, height. It therefore covers columns 15 to 29.
    picture(cv::Rect(15, 0, 15, 20)).setTo(cv::Scalar(0, 0, 255));
    for (const char* ext : {".png", ".bmp", ".jpg", ".webp"}) {
        SCOPED_TRACE(ext);
        const std::string jpeg = prepare_image(encode(picture, ext));
        // Fatal, since the next lines read single bytes.
        ASSERT_GE(jpeg.size(), 4u);
        // Every JPEG starts with the bytes FF D8, so the output format is checked without relying
        // on the decoder.
        EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
        const cv::Mat out = decode(jpeg);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.channels(), 1);
        EXPECT_EQ(out.cols, 60);
        EXPECT_EQ(out.rows, 40);
        // Away from the edge, where the blur mixes the halves.
        EXPECT_NEAR(out.at<uchar>(20, 8), 29, 6);
        // Row first, then column. The halves meet at column 30 after doubling, so columns 8 and 52
        // are both 22 away from the edge. The tolerance of 6 leaves room for JPEG loss but not for
        // swapped channels, as 29 and 76 are far apart.
        EXPECT_NEAR(out.at<uchar>(20, 52), 76, 6);
    }
}

TEST(PrepareImage, WhatIsNoPictureOrTooBigFails) {
    cv::Mat picture(20, 30, CV_8UC3, cv::Scalar(10, 200, 30));
    const std::string png = encode(picture, ".png");
    // A PNG header that claims 100000 by 100000 pixels, and nothing behind it.
    std::string bomb = png.substr(0, 33);
    // The 33 bytes are the 8-byte signature and the whole first chunk. Width is at bytes 16 to 19
    // and height at 20 to 23, highest byte first: 00 01 86 A0 is 100000.
    bomb[16] = 0, bomb[17] = 1, bomb[18] = static_cast<char>(0x86), bomb[19] = static_cast<char>(0xA0);
    bomb[20] = 0, bomb[21] = 1, bomb[22] = static_cast<char>(0x86), bomb[23] = static_cast<char>(0xA0);
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t max_pixels;
    } cases[] = {
        {"an HTML page", "<!DOCTYPE html><html><body>moved</body></html>", Limits{}.max_pixels},
        {"nothing", "", Limits{}.max_pixels},
        {"a PNG cut short", png.substr(0, png.size() / 2), Limits{}.max_pixels},
        {"a header claiming ten billion pixels", bomb, Limits{}.max_pixels},
        {"more pixels than allowed", png, 599},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every kind of bad input has to end in the same exception type, so that callers need to
        // handle just one.
        EXPECT_THROW(prepare_image(c.bytes, c.max_pixels), ImageError);
    }
    // The picture has 30 times 20, or 600, pixels. A limit of 599 fails above and 600 passes here,
    // so the limit itself is still allowed.
    EXPECT_NO_THROW(prepare_image(png, 600));
}

TEST(PrepareImage, SizesFromHeaders) {
    // Seven rows by thirteen columns; the sides differ so that a swap of width and height would be
    // noticed. The size is returned width first.
    cv::Mat picture(7, 13, CV_8UC3, cv::Scalar(1, 2, 3));
    for (const char* ext : {".png", ".bmp", ".jpg", ".webp"}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(image_size(encode(picture, ext)), std::make_pair(13u, 7u));
    }
    const std::string bmp = fake_reddit::World::notice_picture();
    EXPECT_EQ(image_size(bmp), std::make_pair(static_cast<std::uint32_t>(fake_reddit::World::kNoticeWidth),
                                              static_cast<std::uint32_t>(fake_reddit::World::kNoticeHeight)));
    EXPECT_EQ(image_size("GIF89a\x0d\x00\x07\x00"), std::nullopt);
    // The length is given because the text holds a zero byte that would end it early. It starts
    // like a JPEG but stops before any frame header, so there is no size to find.
    EXPECT_EQ(image_size(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6)), std::nullopt);
}

// An object with a text result gives that text, even when empty, and an object without a result
// gives kNoResult. Anything else throws, which keeps a broken service apart from a picture without
// words.
TEST(OcrAnswer, ResultOrItsAbsence) {
    EXPECT_EQ(answer_text(R"({"result": "OPEN\nDAILY", "confidence": 0.9})"), "OPEN\nDAILY");
    EXPECT_EQ(answer_text(R"({"result": ""})"), "");
    EXPECT_EQ(answer_text(R"({"error": "busy"})"), kNoResult);
    // In the last entry the byte C3 opens a two-byte UTF-8 character, but 28 cannot continue one,
    // so the text is invalid.
    for (const char* bad : {"[1, 2]", "\"text\"", "<html>502</html>", "", R"({"result": 5})",
                            "{\"result\": \"\xC3\x28\"}"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(answer_text(bad));
    }
}

// ------------------------------------------------------ over real HTTP

class Recognise : public ::testing::Test {
protected:
    void SetUp() override {
        // A new server for each test, so changed routes and counted requests do not leak into the
        // next. Its address serves as the maker's host, from which the service's address is built.
        server = std::make_unique<fake_reddit::Server>();
        ::setenv("QUELMO_MAKER_HOST", server->base_url().c_str(), 1);
        ::unsetenv("QUELMO_OCR_URL");
    }
    void TearDown() override {
        ::unsetenv("QUELMO_MAKER_HOST");
        ::unsetenv("QUELMO_OCR_URL");
    }
    // Runs one recognition and returns its final text, which is a message when something failed.
    // The list is emptied first, so it holds just the progress texts of the latest run.
    std::string run(const std::string& url, const Limits& limits = {}) {
        shown.clear();
        return recognise(url, "QuelmoTests/1", [this](const std::string& s) { shown.push_back(s); }, limits);
    }
    std::size_t ocr_posts() const { return server->fixture().count("POST", "/ocr/test.php"); }

    std::unique_ptr<fake_reddit::Server> server;
    // Filled by the callback given to recognise, in the order in which the texts were shown.
    std::vector<std::string> shown;
};

TEST_F(Recognise, ThePictureOfTheImagePostIsRead) {
    const std::string url = server->base_url() + "/media/pictures/notice.bmp";
    EXPECT_EQ(run(url), fake_reddit::World::notice_words());
    // One progress text only; the result itself is returned and not shown through the callback.
    EXPECT_EQ(shown, std::vector<std::string>{kRunning});
    // What went to the service: one form field, a grey JPEG twice the size.
    auto sent = server->fixture().requests("POST", "/ocr/test.php");
    ASSERT_EQ(sent.size(), 1u);
    // Exactly one field, so nothing else is sent along with the picture.
    ASSERT_EQ(sent[0].form.size(), 1u);
    EXPECT_EQ(sent[0].form[0].first, "image");
    // Decoded without a colour conversion, so the single channel below shows what was really sent.
    const cv::Mat got = decode(sent[0].form[0].second);
    EXPECT_EQ(got.channels(), 1);
    EXPECT_EQ(got.cols, 2 * fake_reddit::World::kNoticeWidth);
    EXPECT_EQ(sent[0].header("authorization"), "") << "nothing of the Reddit session goes to the maker";

    // The image post of the fake world links that picture.
    const std::string id = server->world().picture_post_id();
    EXPECT_FALSE(id.empty());
}

TEST_F(Recognise, EveryFailureEndsWithItsText) {
    const std::string base = server->base_url();
    // The service answers anything but the notice without a result.
    server->fixture().route("GET", "/media/pictures/other.png", [](const fake_reddit::Request&) {
        fake_reddit::Response r;
        // A valid black picture passes the image steps and reaches the service, which is needed to
        // see the answer without text.
        r.body = encode(cv::Mat(9, 9, CV_8UC3, cv::Scalar(0, 0, 0)), ".png");
        r.content_type = "image/png";
        return r;
    });
    server->fixture().route("GET", "/media/pictures/huge.png", [](const fake_reddit::Request&) {
        fake_reddit::Response r;
        r.body = std::string(300000, 'x');
        r.content_type = "image/png";
        return r;
    });
    const struct {
        const char* name;
        std::string url;
        std::string text;
        bool asked_service;
    } cases[] = {
        {"an HTML page instead of a picture", base + "/media/pages/notice.html", kNotAnImage, false},
        {"a missing picture (404)", base + "/media/pictures/gone.png", kFetchFailed, false},
        {"an address that is no web address", "file:///etc/passwd", kFetchFailed, false},
        {"no server behind the address", "http://127.0.0.1:1/x.png", kFetchFailed, false},
        {"the service finds no text", base + "/media/pictures/other.png", kNoResult, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of service requests would include those of the cases before.
        server->fixture().clear_requests();
        EXPECT_EQ(run(c.url), c.text);
        EXPECT_EQ(ocr_posts(), c.asked_service ? 1u : 0u);
        // The progress text appears only once the picture is ready for the service, so failures
        // before that show none.
        EXPECT_EQ(shown.empty(), !c.asked_service);
    }

    Limits small;
    // The body is 300000 bytes, three times this cap. It is no picture either, so without the cap
    // the text would be kNotAnImage; kFetchFailed shows that the download itself was stopped.
    small.max_image_bytes = 100000;
    EXPECT_EQ(run(base + "/media/pictures/huge.png", small), kFetchFailed) << "the download has a size cap";

    // The service answers what is no JSON object, or cannot be reached.
    server->fixture().route("POST", "/ocr/test.php", fake_reddit::html(502, "<html>Bad gateway</html>"));
    // An answer that came but makes no sense has a text of its own, apart from a service that
    // cannot be reached.
    EXPECT_EQ(run(base + "/media/pictures/notice.bmp"), kBadAnswer);
    ::setenv("QUELMO_OCR_URL", "http://127.0.0.1:1/ocr/test.php", 1);
    // Only the service's address was changed. The picture still comes from the fake server, so the
    // failure can lie only in the second request.
    EXPECT_EQ(run(base + "/media/pictures/notice.bmp"), kServiceFailed);
    EXPECT_EQ(shown, std::vector<std::string>{kRunning});
}

TEST(OcrService, AddressSetting) {
    ::setenv("QUELMO_MAKER_HOST", "https://maker.example/", 1);
    ::unsetenv("QUELMO_OCR_URL");
    // The slash at the end of the host is not doubled when the path is added.
    EXPECT_EQ(service_url(), "https://maker.example/ocr/test.php");
    ::setenv("QUELMO_OCR_URL", "https://ocr.example/read", 1);
    // A full address wins over the maker's host, which is still set here, and is used exactly as
    // given.
    EXPECT_EQ(service_url(), "https://ocr.example/read");
    ::unsetenv("QUELMO_OCR_URL");
    ::unsetenv("QUELMO_MAKER_HOST");
}

}  // namespace
