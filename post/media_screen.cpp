// The post screen's media, live-thread and unsave buttons.
#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "core/mywin.h"
#include "core/ui_services.h"
#include "platform/services.h"
#include "post/media_logic.h"
#include "post/post_logic.h"
#include "reddit/objects.h"
#include "reddit/session.h"

namespace {

std::shared_ptr<const reddit::Submission> open_post(const core::ThingPtr& p) { return reddit::as<reddit::Submission>(p); }

// Posts and comments can both give an id, which lets unsave search a list of mixed things; other
// kinds give an empty string.
std::string id_of(const core::ThingPtr& t) {
    if (auto p = reddit::as<reddit::Submission>(t)) return p->id;
    if (auto c = reddit::as<reddit::Comment>(t)) return c->id;
    return {};
}

}  // namespace

std::optional<std::string> Mywin::find_video() {
    auto p = open_post(post);
    if (!p) return std::nullopt;
    const std::string agent = g.user_agent;
    return post::media::find_video(*p, post::audio_host(),
                                   [agent](const std::string& url) { return post::media::fetch_page(url, agent); });
}

void Mywin::playsonavel(wxCommandEvent&) { playsonavel(); }

void Mywin::playsonavel() {
    // May wait for a page fetch on the calling thread when the post has no usable embed.
    auto link = find_video();
    if (!link) return;
    // An argument vector, so the link stays one argument whatever it holds.
    auto argv = post::media::player_argv(core::check_sonavel_installation(), *link);
    if (!argv) return;
    platform::shell().start_program(*argv);
}

void Mywin::playweb(wxCommandEvent&) { playweb(); }

void Mywin::playweb() {
    auto link = find_video();
    // An embed's source comes back unchecked from find_video, so it is tested here before the
    // desktop is asked to open it; playsonavel gets the same test inside player_argv.
    if (!link || !post::media::is_web_link(*link)) return;
    platform::shell().open_link(*link);
}

void Mywin::togglethread(wxCommandEvent&) { togglethread(); }

void Mywin::togglethread() {
    auto p = open_post(post);
    if (!p) return;
    const auto slash = p->url.rfind('/');
    const std::string id = slash == std::string::npos ? p->url.str() : p->url.substr(slash + 1);
    if (id.empty()) return;
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    std::shared_ptr<reddit::Session> session = s ? *s : nullptr;
    // Called just when a thread is newly followed and has no running stream to reuse. Without a
    // session it gives null, and the id is followed all the same.
    const bool followed = post::media::toggle_live_thread(id, [session, id]() -> std::shared_ptr<reddit::Stream> {
        if (!session) return nullptr;
        return std::shared_ptr<reddit::Stream>(session->live_stream(id, -1, true));
    });
    if (threadbutton) threadbutton->SetLabel(followed ? post::media::kRemoveFromStream : post::kAddThread);
    Refresh();
}

void Mywin::unsave(wxCommandEvent&) { unsave(); }

void Mywin::unsave() {
    auto p = open_post(post);
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!p || !s || !*s) return;
    // The request goes first: the button, the message and the local list change only after it has
    // succeeded. A post without a full name gets one from its id, "abc" becoming "t3_abc".
    try {
        (*s)->unsave(p->name.empty() ? "t3_" + p->id : p->name);
    } catch (...) {
        return;  // still saved: the button stays for another try
    }
    if (savebutton) savebutton->Disable();
    // A disabled button cannot keep the keyboard focus, so it is moved to another control before
    // the message appears.
    if (tt1) tt1->SetFocus();
    core::show_dialog(post::media::kUnsaved, post::media::kUnsavedTitle, core::INFO_BOX);
    // Matched by id, since the list may hold another object for the same post. A post that is not
    // listed leaves the list as it is.
    auto it = std::find_if(g.saved.begin(), g.saved.end(), [&](const core::ThingPtr& t) { return id_of(t) == p->id; });
    if (it != g.saved.end()) g.saved.erase(it);
}
