/*
 * Supplies the window-free half of adding an account, signing in and logging out. The sign-in code
 * in the window class takes its texts, client settings, preference values and feed choice from
 * here, while the session record it works on stays in the shared g. Most functions only turn their
 * arguments into a result; the clock, the hint box and the process end go through replaceable
 * hooks held in this file's own variables. An installed hook stays in force until another install
 * call replaces it.
 */
#include "core/signin_logic.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "core/marker.h"
#include "core/wxg.h"
#include "reddit/session.h"

namespace core {

// A const pointer at namespace scope is local to its file by default; the extern declarations in
// the included header are what make these texts linkable from elsewhere.
const char* const kAuthoriseMessage =
    "In order for you to use Quelmo For Reddit you must authorise the program by logging in. Please "
    "follow the prompts before entering the code you end up with in the box.";
const char* const kAuthoriseTitle = "Hello!";
const char* const kCodePrompt = "Please enter the code you were given when you logged in.";
const char* const kAccountAdded =
    "Great! You've added the account! After you log in, don't forget to head over to program settings "
    "to make Quelmo behave just the way you like.";
const char* const kAccountAddedTitle = "Yay!";
const char* const kLoginFailed =
    "An error occurred while logging in. If this error continues, please delete your settings file and "
    "then try again.";
const char* const kHintMessage =
    "You can now press F1 on any screen to hear a list of keystrokes available for that screen. This "
    "message will not show again.";
const char* const kHintTitle = "One time message.";
const char* const kNoTokenMessage =
    "Doesn't look like I was able to load this account. You may want to try again later, or delete the "
    "file and reauthorise.";
const char* const kNoTokenTitle = "Hello!";
const char* const kSslMessage =
    "An SSL error cropped up during log in, please ensure that your certificate setup is correct then "
    "try again.";
const char* const kSslTitle = "Uh oh!";
const char* const kSaveFailed =
    "Something went wrong while saving your account and settings! this usually occurs if you've put the "
    "portable version in a location that it can not write too, or if your hard drive is full.";
const char* const kWaitText = "Waiting for stream threads to die.";
const char* const kWaitHelp =
    "Just waiting for some background tasks to finish, you don't have to do anything, this screen will "
    "close soon.";

// ------------------------------------------------------------- greeting

Greeting greeting_words(std::optional<int> hour) {
    // Starts with the struct's default words, so an unknown hour needs no branch of its own. Hour
    // 11 is morning, 12 to 17 afternoon (up to 17:59) and 18 onwards evening.
    Greeting words;
    if (!hour) return words;
    if (*hour < 12) {
        words.title = "Good morning!";
    } else if (*hour <= 17) {
        words.title = "Good afternoon!";
    } else {
        words.title = "Good evening!";
        words.verb = "enjoyed";
    }
    return words;
}

std::string greeting_message(const std::string& user_name, const Greeting& words) {
    return "Welcome back " + user_name + ". I hope you " + words.verb + " your day!";
}

namespace {

std::mutex hooks_lock;
HourSource hour_source;
DirectBox direct_box_hook;
ProcessExit process_exit_hook;

std::optional<int> system_hour() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so other threads converting times cannot
    // overwrite the result.
    if (!localtime_r(&now, &local)) return std::nullopt;
    return local.tm_hour;
}

}  // namespace

void install_hour_source(HourSource source) {
    std::lock_guard<std::mutex> lock(hooks_lock);
    hour_source = std::move(source);
}

std::optional<int> local_hour() {
    HourSource source;
    {
        // The source is copied under the lock and called after it is released, so a slow source
        // holds nobody up and one that installs another source does not deadlock.
        std::lock_guard<std::mutex> lock(hooks_lock);
        source = hour_source;
    }
    try {
        return source ? source() : system_hour();
    } catch (...) {
        // Sign-in asks for the hour only to word a greeting, so a failing clock must not end the
        // sign-in.
        return std::nullopt;
    }
}

// ----------------------------------------------------------------- feed

std::optional<std::size_t> choose_feed(const std::vector<FeedCandidate>& multis) {
    for (std::size_t i = 0; i < multis.size(); ++i) {
        const auto& m = multis[i];
        // A matching name with no subreddits is passed over and the search goes on. The index is
        // returned because the caller uses it on its own list, which must therefore have the same
        // order and length.
        if ((m.name == kFeedName || m.name == kFeedNameLower) && m.subreddits > 0) return i;
    }
    return std::nullopt;
}

// ------------------------------------------------------------- home list

void fix_homelist(std::vector<std::string>& homelist) {
    for (auto it = homelist.begin(); it != homelist.end(); ++it) {
        if (*it == "Exit.") {
            homelist.erase(it);
            // erase invalidates the iterator, so the loop has to end here; a second "Exit." would
            // stay.
            break;
        }
    }
    // An existing "Logout." keeps its place in the list, so repeated sign-ins do not add another.
    bool has_logout = false;
    for (const auto& e : homelist) has_logout = has_logout || e == "Logout.";
    if (!has_logout) homelist.push_back("Logout.");
}

// ---------------------------------------------------------------- logout

void logout_reset(wxg& r) {
    // Copies the list, so later changes to homelist leave homelistb intact for the next logout.
    r.homelist = r.homelistb;
    r.always_show_sticky = true;
    r.sort_preference = SortPreference("new", std::nullopt);
    r.postformat = "%flair %title by %author";
    r.spc = true;
    r.mode = true;
    r.pack = "default";
    r.savedsubs.clear();
    r.dict = "en";
    r.added.clear();
}

// ----------------------------------------------------------------- OAuth

int oauth_state() {
    // sodium_init may be called repeatedly: it returns 1 when already initialised, and only a
    // negative value is a failure.
    if (sodium_init() < 0) throw std::runtime_error("The secure random source could not be started.");
    // The bound is exclusive: 99999 - 11111 + 1 = 88889 gives 0 to 88888, hence 11111 to 99999
    // with each value equally likely.
    return 11111 + static_cast<int>(randombytes_uniform(99999 - 11111 + 1));
}

reddit::Settings reddit_settings() {
    reddit::Settings s;
    s.client_id = g.client_id;
    s.client_secret = g.secret;
    s.user_agent = g.user_agent;
    s.redirect_uri = g.redirect_uri;
    // Overwrites the setting only when something usable remains: an unset or empty variable, or
    // one made up of slashes alone, keeps the default. Trailing slashes go, so "host//" becomes
    // "host".
    auto base = [](const char* name, std::string& into) {
        const char* v = std::getenv(name);
        if (!v || !*v) return;
        std::string value = v;
        while (!value.empty() && value.back() == '/') value.pop_back();
        if (!value.empty()) into = value;
    };
    base("QUELMO_WWW_BASE", s.www_base);
    base("QUELMO_OAUTH_BASE", s.oauth_base);
    return s;
}

std::shared_ptr<reddit::Session> reddit_session() {
    // The pointer form of any_cast gives null instead of throwing when g.reddit is empty or holds
    // another type. The match is exact, so whoever sets g.reddit must store this very shared_ptr
    // type.
    if (auto* p = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit)) return *p;
    return nullptr;
}

std::map<std::string, PrefValue> parse_user_prefs(const std::string& json_text) {
    std::map<std::string, PrefValue> out;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // either, so the one check below covers both cases.
    auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (!doc.is_object()) throw std::runtime_error("The web preferences were not a JSON object.");
    for (const auto& [key, v] : doc.items()) {
        if (v.is_null()) {
            out[key] = std::monostate{};
        } else if (v.is_boolean()) {
            out[key] = v.get<bool>();
        } else if (v.is_number_integer()) {
            // Must be tested before is_number, which is true for integers too; otherwise 5 would
            // be stored as the double 5.0.
            out[key] = v.get<std::int64_t>();
        } else if (v.is_number()) {
            out[key] = v.get<double>();
        } else if (v.is_string()) {
            out[key] = v.get<std::string>();
        } else {
            // Arrays and objects end up here as text, for example [1,2] as "[1,2]", and can no
            // longer be told from a string preference.
            out[key] = v.dump();
        }
    }
    return out;
}

// ----------------------------------------------------------------- hooks

void install_direct_box(DirectBox box) {
    std::lock_guard<std::mutex> lock(hooks_lock);
    direct_box_hook = std::move(box);
}

const DirectBox& direct_box() { return direct_box_hook; }

void install_process_exit(ProcessExit exit) {
    std::lock_guard<std::mutex> lock(hooks_lock);
    process_exit_hook = std::move(exit);
}

void exit_process(int status) {
    ProcessExit exit;
    {
        std::lock_guard<std::mutex> lock(hooks_lock);
        exit = process_exit_hook;
    }
    // An installed hook may return, and then so does this function; callers must not rely on the
    // process being gone after the call.
    if (exit) {
        exit(status);
        return;
    }
    // Background threads (the scheduler, a running update check) may be in
    // the middle of a request; ending at once keeps them from meeting
    // program state that is being torn down. The single-instance guard goes
    // first.
    end_process_now(status);
}

}  // namespace core
