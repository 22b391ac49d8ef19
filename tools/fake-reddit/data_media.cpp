// The made-up world's pictures and text recognition: a picture of a printed
// notice, an image post that shows it, and the answers of the maker's
// text-recognition service.
#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// Ids of this area's posts, apart from the generated ones.
constexpr std::uint64_t kPicturePostBase = 50'000'000;

void put_le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Width, height and the number of colour components of a baseline or
// progressive JPEG, from its frame header.
struct JpegFrame {
    int width = 0, height = 0, components = 0;
};
std::optional<JpegFrame> jpeg_frame(const std::string& b) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        const unsigned marker = byte(at + 1);
        const std::size_t length = (static_cast<std::size_t>(byte(at + 2)) << 8) | byte(at + 3);
        if ((marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && at + 10 <= b.size()) {
            JpegFrame f;
            f.height = (byte(at + 5) << 8) | byte(at + 6);
            f.width = (byte(at + 7) << 8) | byte(at + 8);
            f.components = byte(at + 9);
            return f;
        }
        if (marker == 0xDA || length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::string World::notice_words() { return "OPEN DAILY FROM NINE TO FIVE"; }

std::string World::notice_picture() {
    // A 24-bit BMP, bottom row first: dark strokes on a light card, in two
    // lines, so the picture has something to read.
    const int w = kNoticeWidth, h = kNoticeHeight;
    const int row_bytes = (w * 3 + 3) / 4 * 4;
    std::string out = "BM";
    put_le(out, static_cast<std::uint32_t>(54 + row_bytes * h), 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, static_cast<std::uint32_t>(w), 4);
    put_le(out, static_cast<std::uint32_t>(h), 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);
    put_le(out, static_cast<std::uint32_t>(row_bytes * h), 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const bool line = (y >= 8 && y < 17) || (y >= 23 && y < 32);
            const bool stroke = line && x >= 6 && x < w - 6 && (x % 7 == 0 || x % 7 == 1 || (x % 7 < 5 && y % 9 == 8));
            const char v = static_cast<char>(stroke ? 0x20 : 0xF0);
            row += std::string{static_cast<char>(0xE8), v, v};  // blue, green, red
            if (!stroke) row[row.size() - 3] = static_cast<char>(0xF0);
        }
        row.resize(static_cast<std::size_t>(row_bytes), '\0');
        out += row;
    }
    return out;
}

std::string World::add_picture_post(const std::string& picture_url) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!picture_post_id_.empty()) return picture_post_id_;
    Post p;
    p.id = base36(kPicturePostBase + 1);
    p.subreddit = "QuelmoPictures";
    p.author = "notice_snapper";
    p.title = "A photo of the notice on the community hall door";
    // Long ago, so the generated world's lists keep their own order.
    p.created = t0_ - 40.0 * 86400;
    p.url = picture_url;
    p.media = "image";
    p.base_score = 3;
    posts_.push_back(p);
    post_index_[p.id] = posts_.size() - 1;
    generate_comments(posts_.back());
    picture_post_id_ = p.id;
    return picture_post_id_;
}

std::string World::picture_post_id() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return picture_post_id_;
}

std::string World::ocr_answer(const std::string& image) {
    auto frame = jpeg_frame(image);
    if (!frame) return nlohmann::json{{"error", "The image is not a JPEG picture."}}.dump();
    if (frame->components != 1) return nlohmann::json{{"error", "The picture was not made grey."}}.dump();
    if (frame->width != 2 * kNoticeWidth || frame->height != 2 * kNoticeHeight)
        return nlohmann::json{{"error", "No text was found in the picture."}}.dump();
    return nlohmann::json{{"result", notice_words()}}.dump();
}

}  // namespace fake_reddit
