// The home dispatcher: every home entry leads somewhere (or says plainly
// that it is not there yet), unknown texts do nothing, and the Alt+digit
// keys pass the layout's entries.
#include "tests/home/gui/home_fixture.h"

#include <algorithm>

#include "core/wxg.h"
#include "home/home_logic.h"
#ifdef QUELMO_COMPOSE
#include "compose/post_editor.h"
#endif

namespace {

// The whole vector is compared, so a route that is added, moved or renamed fails here until this
// list is changed with it. The texts must match to the letter: "r/all", "Global Search." and
// "Inbox" do not share one ending.
TEST(HomeRoutes, EveryHomeEntryIsDispatchedInTheTablesOrder) {
    const auto texts = Mywin::home_route_texts();
    const std::vector<std::string> expected = {
        "My Profile.",      "Drafts.",          "Front Page.",       "My history.",   "Learn Sounds.",
        "My Saved Posts.",  "My Upvoted posts.", "My Submissions.",  "My Hidden Posts.", "New Post.",
        "r/all",            "Global Search.",   "Inbox",             "Web Preferences.", "Program Settings.",
        "Paste post link.", "Friends.",         "My Subscriptions.", "Subreddits.",   "Redditors.",
        "Logout.",
    };
    EXPECT_EQ(texts, expected);
    for (const auto& e : core::home_entries()) {
        // The flag passed to route_matches is true for the inbox route alone. That row's text
        // changes at run time, for example to "Inbox, 4", while the other rows keep their text.
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return home::route_matches(t, t == home::kInboxRoute, e);
        });
        EXPECT_TRUE(found) << e;
    }
}

TEST_F(HomeGuiTest, UnknownTextsDoNothing) {
    Mywin* w = open_home();
    // These are near misses as well as unknown texts: "front page." differs from "Front Page." in
    // case only, and "Logout" lacks the full stop.
    for (const char* t : {"Exit.", "", "front page.", "Logout"}) w->run_reddit(std::string(t));
    guitest::pump();
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(w->homepanel->IsShown());
}

TEST_F(HomeGuiTest, LearnSoundsWithoutSoundsSaysSoAndStaysHome) {
    Mywin* w = open_home();
    g.pack = "No sounds.";
    w->run_reddit(std::string("Learn Sounds."));
    // There is no pump before this check, so the box has to be shown within the run_reddit call
    // itself. The size is asserted because the next lines read element 0.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, "You have selected for no sounds to be played.");
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    EXPECT_EQ(boxes->boxes()[0].style, core::INFO_BOX);
    EXPECT_TRUE(w->homepanel->IsShown());
}

TEST_F(HomeGuiTest, EntriesWithoutTheirScreenSaySoAndNeverHideHome) {
    Mywin* w = open_home();
    // Entries whose screens come from other parts of the program: each
    // either opens its screen or says plainly that it is not available.
    for (const char* t : {"My Profile.", "Drafts.", "My history.", "Friends.", "My Subscriptions.", "Subreddits.",
                          "Redditors.", "Web Preferences.", "Inbox, 4", "New Post."}) {
        // Each pass counts its own boxes, so those of the entry before must go first.
        boxes->clear();
#ifdef QUELMO_COMPOSE
        // The post editor opens over the home screen; it is closed at once.
        bool editor = false;
        // The hook is set before the dispatch, because the editor can come up as soon as
        // run_reddit is called.
        if (std::string(t) == "New Post.")
            when_dialog_up<compose::post_dlg>([&editor](compose::post_dlg* d) {
                editor = true;
                d->end();
            });
#endif
        w->run_reddit(std::string(t));
        guitest::pump();
#ifdef QUELMO_COMPOSE
        if (std::string(t) == "New Post.") {
            EXPECT_TRUE(editor) << t;
            EXPECT_TRUE(boxes->boxes().empty()) << t;
            continue;
        }
#endif
        // The home panel tells the two outcomes apart. If it still shows, there must be one box
        // with the fixed message; if not, gohome brings it back so that the next entry starts from
        // the home screen.
        if (w->homepanel && w->homepanel->IsShown()) {
            ASSERT_EQ(boxes->boxes().size(), 1u) << t;
            EXPECT_EQ(boxes->boxes()[0].message, home::kNotAvailable) << t;
        } else {
            w->gohome();  // it opened its screen
        }
    }
}

TEST_F(HomeGuiTest, AltDigitsPassTheLayoutsEntries) {
    Mywin* w = open_home({"Learn Sounds.", "Friends.", "Inbox.", "Redditors.", "Logout."});
    activate(w);
    g.pack = "No sounds.";
    guitest::press('1', wxMOD_ALT);
    // The key press travels through the event loop, so the box is waited for.
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!") << "Alt+1 ran the first entry";

    // Alt+7 with five entries does nothing.
    boxes->clear();
    guitest::press('7', wxMOD_ALT);
    guitest::pump();
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(w->homepanel->IsShown());
}

TEST_F(HomeGuiTest, AltZeroIsTheTenthEntry) {
    // Nine fillers take indexes 0 to 8, which puts "Learn Sounds." at index 9, the tenth entry.
    // Had altzero taken index 0, it would run "Exit.", no box would show and the size check would
    // fail.
    std::vector<std::string> layout(9, "Exit.");
    layout.push_back("Learn Sounds.");
    layout.push_back("Logout.");
    Mywin* w = open_home(layout);
    g.pack = "No sounds.";
    wxCommandEvent e;
    w->altzero(e);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    boxes->clear();
    // Index 8 is the last filler. A handler that was off by one would reach "Learn Sounds." and
    // show a box.
    w->altnine(e);  // "Exit.": nothing
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(HomeGuiTest, EnterOnTheHomeListDispatchesTheRowText) {
    Mywin* w = open_home({"Exit.", "Learn Sounds.", "Logout."});
    activate(w);
    g.pack = "No sounds.";
    w->homelist->SetFocus();
    // The wanted entry sits in the middle, so a dispatch of the row above or below would not give
    // its message.
    w->homelist->Focus(1);
    guitest::pump();
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    EXPECT_EQ(boxes->boxes()[0].message, "You have selected for no sounds to be played.");
}

}  // namespace
