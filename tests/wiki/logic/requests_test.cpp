// The wiki's requests over real HTTP against the fake Reddit server: what is
// sent, and how the answers are read.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/http.h"
#include "reddit/errors.h"
#include "reddit/session.h"
#include "tools/fake-reddit/server.h"
#include "wiki/wiki_client.h"

using namespace wikis;

namespace {

// Each test builds its own server, session and client in SetUp, so edits made by one test start
// from a new server in the next. The tests act through the client, then look either at the
// requests the server recorded or at what a second call reads back.
class WikiRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both base addresses point at the one local server, so requests built on either of them
        // are recorded there.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        wiki = std::make_unique<Wiki>(session);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the client was built from the session, so it
        // goes first. Connections are closed while the server still exists, before the next test
        // starts another one.
        wiki.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    // Collects what the callback is given, in the order it comes, so the order checks below test
    // each_revision itself.
    std::vector<Revision> revisions(const Page& p) {
        std::vector<Revision> out;
        wiki->each_revision(p, [&](const Revision& r) { out.push_back(r); });
        return out;
    }
    fake_reddit::Request last(const std::string& method, const std::string& path) {
        auto r = server->fixture().requests(method, path);
        // The last match is the newest request. With no match, back() on an empty vector would be
        // undefined, so an empty request is returned and comparisons on its fields fail normally.
        return r.empty() ? fake_reddit::Request{} : r.back();
    }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    std::unique_ptr<Wiki> wiki;
    const std::string sub = "quelmo4reddit";
};

}  // namespace

TEST_F(WikiRequests, PagesAreListedAndReadAsHtmlAndMarkdown) {
    EXPECT_EQ(wiki->page_names(sub), (std::vector<std::string>{"config/sidebar", "faq", "index", "rules"}));
    const std::string html = wiki->html(Page{sub, "index", std::nullopt});
    EXPECT_NE(html.find("<h1>Welcome to the Quelmo wiki</h1>"), std::string::npos);
    // The page is asked for with capitals, and the next check finds the request under the
    // lower-case path. Comparing the method there tells a recorded request from the empty one that
    // last gives when nothing matched.
    EXPECT_NE(wiki->markdown(Page{sub, "Config/Sidebar", std::nullopt}).find("every reader"), std::string::npos);
    EXPECT_EQ(last("GET", "/r/quelmo4reddit/wiki/config/sidebar").method, "GET");

    EXPECT_THROW(wiki->html(Page{sub, "nothing_here", std::nullopt}), reddit::NotFound);
    EXPECT_THROW(wiki->page_names("no_such_subreddit"), reddit::NotFound);
    EXPECT_TRUE(wiki->user_is_moderator(sub));
    EXPECT_FALSE(wiki->user_is_moderator("python"));
}

TEST_F(WikiRequests, DotNamesAreRefusedBeforeAnythingIsSent) {
    // Counted after SetUp, so whatever was sent until then does not matter. The equal count at the
    // end shows that the refusals come from the client and not from an answer of the server.
    const std::size_t before = server->fixture().request_count();
    // The last name starts with a good piece: one dot piece anywhere is enough to refuse the whole
    // name.
    for (const char* name : {".", "..", "../../api/v1/me", "faq/../.."}) {
        EXPECT_THROW(wiki->html(Page{sub, name, std::nullopt}), RefusedPageName) << name;
        EXPECT_THROW(wiki->edit(Page{sub, name, std::nullopt}, "x", "y"), RefusedPageName) << name;
        EXPECT_THROW(wiki->create(sub, name, "x", ""), RefusedPageName) << name;
    }
    EXPECT_EQ(server->fixture().request_count(), before);
}

TEST_F(WikiRequests, AnEditSendsContentPageAndReasonAndLeavesOutAnEmptyReason) {
    const Page faq{sub, "faq", std::nullopt};
    wiki->edit(faq, "# New\n\nText", "Clearer");
    fake_reddit::Request r = last("POST", "/r/quelmo4reddit/api/wiki/edit");
    EXPECT_EQ(r.form_param("content"), "# New\n\nText");
    EXPECT_EQ(r.form_param("page"), "faq");
    EXPECT_EQ(r.form_param("reason"), "Clearer");
    // Read back through a separate call, which shows that the server took the edit and not just
    // that the form was right.
    EXPECT_EQ(wiki->markdown(faq), "# New\n\nText");

    wiki->edit(faq, "Again", "");
    EXPECT_FALSE(last("POST", "/r/quelmo4reddit/api/wiki/edit").has_param("reason"));
    // The newest revision has no reason.
    EXPECT_FALSE(revisions(faq).front().reason);

    // A subreddit the user does not moderate refuses.
    EXPECT_THROW(wiki->edit(Page{"python", "faq", std::nullopt}, "x", "y"), reddit::Forbidden);
}

TEST_F(WikiRequests, RevisionsComeNewestFirstAcrossPagesAndARevertRestoresOne) {
    const Page index{sub, "index", std::nullopt};
    std::vector<Revision> r = revisions(index);
    // ASSERT and not EXPECT, because the lines below index r[0] to r[2] and must not run on a
    // shorter list.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].reason, std::optional<std::string>("Added the keys"));
    EXPECT_EQ(r[1].author, std::nullopt) << "the account of that revision is gone";
    EXPECT_EQ(r[2].reason, std::nullopt);
    EXPECT_EQ(r[2].author, std::optional<std::string>("night_owl_reader"));
    EXPECT_GT(r[0].timestamp, r[2].timestamp);

    // More revisions than one page of the listing holds.
    for (int i = 0; i < 120; ++i) wiki->edit(index, "text " + std::to_string(i), "");
    // Forgets the requests of the first walk and of the 120 edits, so that the count below covers
    // the second walk alone.
    server->fixture().clear_requests();
    std::vector<Revision> all = revisions(index);
    // The 3 revisions found at the start plus 120 edits make 123. It takes two requests to fetch
    // them, so each_revision has to go on to a second listing page by itself.
    EXPECT_EQ(all.size(), 123u);
    EXPECT_EQ(server->fixture().requests("GET", "/r/quelmo4reddit/wiki/revisions/index").size(), 2u);

    // The third field of Page picks a revision, and nullopt stands for the current text. r was
    // read before the 120 edits, but its last id still names the oldest revision.
    Page oldest{sub, "index", r[2].id};
    EXPECT_NE(wiki->html(oldest).find("The wiki of Quelmo For Reddit."), std::string::npos);
    wiki->revert(oldest);
    fake_reddit::Request sent = last("POST", "/r/quelmo4reddit/api/wiki/revert");
    EXPECT_EQ(sent.form_param("page"), "index");
    EXPECT_EQ(sent.form_param("revision"), r[2].id);
    // index carries no revision, so this reads the current text, which was "text 119" before the
    // revert.
    EXPECT_EQ(wiki->markdown(index), "# Welcome\n\nThe wiki of Quelmo For Reddit.");

    EXPECT_THROW(wiki->revert(Page{sub, "index", std::string("no-such-revision")}), reddit::NotFound);
}

TEST_F(WikiRequests, SettingsAreReadAndUpdatedAndEditorsAddedAndRemoved) {
    const Page faq{sub, "faq", std::nullopt};
    PageSettings s = wiki->settings(faq);
    EXPECT_TRUE(s.listed);
    EXPECT_EQ(s.editors, std::vector<std::string>{"friendly_fern"});
    EXPECT_FALSE(wiki->settings(Page{sub, "rules", std::nullopt}).listed);

    // The permission level just read is passed back unchanged, since the request carries both
    // values: here "false" for listed and "0" for permlevel.
    wiki->update_settings(faq, false, s.permlevel);
    fake_reddit::Request u = last("POST", "/r/quelmo4reddit/wiki/settings/faq");
    EXPECT_EQ(u.form_param("listed"), "false");
    EXPECT_EQ(u.form_param("permlevel"), "0");
    EXPECT_FALSE(wiki->settings(faq).listed);

    // The flag chooses between adding (true) and removing (false).
    wiki->allow_editor(faq, "night_owl_reader", true);
    fake_reddit::Request a = last("POST", "/r/quelmo4reddit/api/wiki/alloweditor/add");
    EXPECT_EQ(a.form_param("page"), "faq");
    EXPECT_EQ(a.form_param("username"), "night_owl_reader");
    EXPECT_EQ(wiki->settings(faq).editors, (std::vector<std::string>{"friendly_fern", "night_owl_reader"}));
    // An account that does not exist comes back as the API's own error.
    EXPECT_THROW(wiki->allow_editor(faq, "nobody_at_all_here", true), reddit::ApiError);

    // Both editors are present by now, so the one left shows that just the named account was
    // removed.
    wiki->allow_editor(faq, "friendly_fern", false);
    EXPECT_EQ(wiki->settings(faq).editors, std::vector<std::string>{"night_owl_reader"});
    EXPECT_THROW(wiki->settings(Page{"python", "faq", std::nullopt}), reddit::Forbidden);
}

TEST_F(WikiRequests, ACreatedPageIsNamedFromItsTitleAndThenExists) {
    // A missing page makes exists answer false, whereas html throws NotFound for one.
    EXPECT_FALSE(wiki->exists(sub, "my_new_page"));
    EXPECT_TRUE(wiki->exists(sub, "faq"));
    // The title becomes the page name: capitals are lowered and blanks turn into underscores. The
    // returned Page holds that name, so it can be used directly for reading.
    Page p = wiki->create(sub, "My New Page", "Body text", "");
    EXPECT_EQ(p.name, "my_new_page");
    // Creating a page goes through the same address as an edit, and an empty reason is left out
    // here too.
    EXPECT_FALSE(last("POST", "/r/quelmo4reddit/api/wiki/edit").has_param("reason"));
    EXPECT_TRUE(wiki->exists(sub, "my_new_page"));
    EXPECT_EQ(wiki->markdown(p), "Body text");
    const auto names = wiki->page_names(sub);
    EXPECT_NE(std::find(names.begin(), names.end(), "my_new_page"), names.end());
}
