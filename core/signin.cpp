// Adding an account through the OAuth code flow, signing in with an account
// file, and saving the account record.
#include "core/account_record.h"
#include "core/datapro.h"
#include "core/errors_report.h"
#include "core/live_streams.h"
#include "core/mywin.h"
#include "core/prompts.h"
#include "core/scheduler.h"
#include "core/screen_switch.h"
#include "core/signin_logic.h"
#include "core/ui_services.h"
#include "platform/services.h"
#include "platform/spell.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <cctype>
#include <exception>
#include <stdexcept>

namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

void show_direct_box(const std::string& message, const std::string& title) {
    if (const auto& box = core::direct_box()) {
        box(message, title);
        return;
    }
    // The program's box service itself, not show_dialog: this box is shown
    // even when information boxes are spoken instead.
    core::message_boxes().show(message, title, core::INFO_BOX);
}

// A stream as the stream jobs and g.streamthreads hold it.
using StreamPtr = std::shared_ptr<reddit::Stream>;

std::any hold(std::unique_ptr<reddit::Stream> s) { return StreamPtr(std::move(s)); }

}  // namespace

// ------------------------------------------------------------ adding

void Mywin::addaccount() {
    try {
        reddit::Settings settings = core::reddit_settings();
        const std::string state = std::to_string(core::oauth_state());
        core::show_dialog(core::kAuthoriseMessage, core::kAuthoriseTitle, core::INFO_BOX);
        const std::string url = reddit::authorization_url(settings, state, "*", "permanent");
        if (platform::shell().open_link(url) != platform::OpenResult::Opened)
            throw std::runtime_error("The web browser could not be started.");
        const std::string code = trimmed(core::ask(core::kCodePrompt));
        if (code.empty()) throw std::runtime_error("No code was entered.");
        core::remember_secret(code);
        const std::string token = reddit::exchange_code(settings, code);
        core::remember_secret(token);
        g.refresh = core::protect_token(token);
        auto session = reddit::Session::create(settings, token);
        g.reddit = session;
        const std::string name = core::sanitize_account_name(session->me()->name);
        if (name.empty()) throw std::runtime_error("The service gave no usable user name.");
        core::store_new_account(core::account_file_path(g.path, name), *g.refresh);
        core::show_dialog(core::kAccountAdded, core::kAccountAddedTitle, core::INFO_BOX);
        if (accountlist) {
            // An account that is listed already keeps its one row.
            bool listed = false;
            for (long i = 0; i < accountlist->GetItemCount() && !listed; ++i)
                listed = accountlist->GetItemText(i) == name;
            if (!listed) accountlist->InsertItem(accountlist->GetItemCount(), name);
        }
        Refresh();
    } catch (...) {
        core::send_error2(std::current_exception(), core::kLoginFailed);
    }
}

// ------------------------------------------------------------ saving

void Mywin::saveaccount() {
    try {
        core::write_account_file(core::account_file_path(g.path, g.accountname), core::build_record(g));
    } catch (...) {
        core::send_error2(std::current_exception(), core::kSaveFailed);
    }
}

// ------------------------------------------------------------ signing in

void Mywin::login_as(const std::string& name) {
    if (signing_in) return;
    signing_in = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{signing_in};
    // A file that is missing or not an account record ends the sign-in
    // before anything changes.
    pickle::Value record;
    try {
        record = core::read_account_file(core::account_file_path(g.path, name));
    } catch (const std::exception&) {
        return;
    }
    g.accountname = name;
    g.savedsubs.clear();
    core::load_record(record, g);

    if (!g.known_help) {
        show_direct_box(core::kHintMessage, core::kHintTitle);
        g.known_help = true;
    }
    g.spellchecker = std::shared_ptr<platform::SpellChecker>(platform::make_spell_checker(g.dict, g.added));
    if (!g.log_asked) {
        core::run_datapro(nullptr, wxString::FromUTF8(core::kConsentTitle),
                          wxString::FromUTF8(core::kConsentMessage));
        g.log_asked = true;
    }
    core::fix_homelist(g.homelist);
    if (!g.refresh) {
        core::show_dialog(core::kNoTokenMessage, core::kNoTokenTitle, core::INFO_BOX);
        return;
    }

    int stage = kLoginStarted;
    try {
        finish_login(stage);
    } catch (const reddit::Certificate&) {
        undo_login(stage);
        core::show_dialog(core::kSslMessage, core::kSslTitle, core::INFO_BOX);
    } catch (...) {
        auto error = std::current_exception();
        undo_login(stage);
        core::send_error2(error, core::kLoginFailed);
    }
}

void Mywin::finish_login(int& stage) {
    const std::string token = core::read_token(g);
    core::remember_secret(token);
    auto session = reddit::Session::create(core::reddit_settings(), token);
    g.reddit = session;

    g.saved = session->user_listing("saved").all();
    g.user_prefs = core::parse_user_prefs(session->preferences());
    const std::string user = session->me()->name;

    const core::Greeting words = core::greeting_words(core::local_hour());
    if (g.greeting) core::show_dialog(core::greeting_message(user, words), words.title, core::INFO_BOX);

    if (panel) {
        // Sign-in runs from the account list's own event, and the screen
        // reader must still find that list when it reads the home list.
        retire_screen(*this, panel);
        panel = nullptr;
        accountlist = nullptr;
    }
    stage = kAccountScreenGone;

    // The feed: the first multireddit of the feed's name that has
    // subreddits; else the feed multireddit gets the program's subreddit.
    g.stream = std::any();
    std::shared_ptr<const reddit::Multireddit> feed;
    try {
        auto multis = session->my_multireddits();
        std::vector<core::FeedCandidate> candidates;
        for (const auto& m : multis) candidates.push_back({m ? m->name : std::string(), m ? m->subreddits.size() : 0});
        if (auto i = core::choose_feed(candidates)) feed = multis[*i];
    } catch (const std::exception&) {
        // Not finding the feed is not worth a message: it is set up below.
    }
    if (!feed) {
        session->multireddit_add(user, core::kFeedName, core::kFeedSubreddit);
        auto made = std::make_shared<reddit::Multireddit>();
        made->name = core::kFeedName;
        made->display_name = core::kFeedName;
        made->owner = user;
        made->path = "/user/" + user + "/m/" + core::kFeedName;
        made->subreddits = {core::kFeedSubreddit};
        feed = made;
    }
    g.stream = feed;
    const std::string feed_owner = feed->owner.empty() ? user : feed->owner;
    const std::string feed_name = feed->name;

    g.threads.clear();
    const double now = core::wall_clock();
    std::vector<core::Job> jobs;
    jobs.push_back(core::stream_job(
        [this](core::JobArgs a) { return run_stream(std::move(a)); },
        hold(session->multireddit_stream(feed_owner, feed_name, -1)),
        [session, feed_owner, feed_name](int pause_after) {
            return hold(session->multireddit_stream(feed_owner, feed_name, pause_after));
        },
        now));
    jobs.push_back(core::stream_job(
        [this](core::JobArgs a) { return run_inbox(std::move(a)); }, hold(session->inbox_stream(-1)),
        [session](int pause_after) { return hold(session->inbox_stream(pause_after)); }, now + 5));
    jobs.push_back(core::stream_job(
        [this](core::JobArgs a) { return run_friends_stream(std::move(a)); },
        hold(session->subreddit_stream("friends", -1)),
        [session](int pause_after) { return hold(session->subreddit_stream("friends", pause_after)); },
        now + 10));
    core::thread_pool.main.replace(std::move(jobs));

    core::Scheduler::Hooks hooks;
    hooks.call_on_gui = [](std::function<void()> fn) {
        if (wxTheApp) wxTheApp->CallAfter(std::move(fn));
    };
    // Runs on the GUI thread (through call_on_gui). The hook is copied on
    // the scheduler's thread, so it holds no reference to the window; it
    // finds the window through g.cl, which the window clears when it goes.
    hooks.handle_stream = [] {
        if (Mywin* w = g.cl) w->handle_stream();
    };
    core::start_scheduler(std::move(hooks));
    stage = kSchedulerStarted;

    {
        std::lock_guard<std::mutex> lock(core::streamthreads_lock);
        g.streamthreads.clear();
    }
    std::vector<std::string> live;
    {
        std::lock_guard<std::mutex> lock(core::livethreads_lock);
        live = g.livethreads;
    }
    for (const auto& id : live) {
        StreamPtr s(session->live_stream(id, -1, true));
        // Following this thread again from its post keeps this stream.
        core::remember_live_stream(id, s);
        std::lock_guard<std::mutex> lock(core::streamthreads_lock);
        g.streamthreads.push_back(std::any(std::move(s)));
    }

    setup_main();
    set_close_handler(static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::endit));
}

void Mywin::undo_login(int stage) {
    if (stage == kLoginStarted) return;  // the account screen is still up
    if (timer) timer->Stop();
    if (homepanel) {
        if (panel == homepanel) panel = nullptr;
        homepanel->Destroy();
        homepanel = nullptr;
    }
    if (stage == kSchedulerStarted) {
        // The scheduler stops at the start of its next cycle; the wait
        // screen brings the account screen back once its thread has ended,
        // so two schedulers never run at once.
        core::break_thread = 1;
        wait_for_thread();
        return;
    }
    setup_login();
}
