// The fake Reddit's routes for media and text recognition: a picture and a
// page of other sites, the image post that shows the picture, and the
// maker's text-recognition service.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

inline constexpr const char* kNoticePath = "/media/pictures/notice.bmp";
inline constexpr const char* kNotAPicturePath = "/media/pages/notice.html";

void install_routes_media(Routes& r) {
    if (!r.plain) return;
    r.plain("GET", kNoticePath, [](const Request&) {
        Response res;
        res.body = World::notice_picture();
        res.content_type = "image/bmp";
        return res;
    });
    // A link that gives a web page where a picture was expected.
    r.plain("GET", kNotAPicturePath, [](const Request&) {
        return html(200, "<!DOCTYPE html>\n<html><head><title>The notice</title></head>\n"
                         "<body><p>The picture has moved.</p></body></html>\n");
    });
    // The maker's service: the image comes as the form field "image".
    r.plain("POST", "/ocr/test.php", [](const Request& q) { return json(World::ocr_answer(q.form_param("image"))); });
    if (!r.base_url.empty()) r.world.add_picture_post(r.base_url + kNoticePath);
}

}  // namespace fake_reddit
