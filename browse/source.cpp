/*
 * Implements the kinds of listing source behind one interface: a subreddit, the front page, a
 * redditor, a source without sorts and a substitute that runs a callable. A sort request is first
 * checked against the source's own sorts, then turned by the session into a listing, extended with
 * extra query parameters and wrapped for the post list; the last two kinds never use a session.
 * The factory functions at the end are the way to create sources, as the classes are local here.
 * Sources share ownership of their session, while the current session and source are looked up in
 * the program's global state.
 */
#include "browse/source.h"

#include <any>

#include <nlohmann/json.hpp>

#include "core/wxg.h"
#include "reddit/objects.h"
#include "reddit/session.h"

// These defaults throw, so a source without the feature needs no code of its own. SubredditSource
// is the one that overrides them; for another source the caller must be ready for
// std::logic_error.
std::shared_ptr<const reddit::Submission> BrowseSource::sticky(int) {
    throw std::logic_error("this source has no pinned posts");
}
std::int64_t BrowseSource::widget_count() { throw std::logic_error("this source has no widgets"); }
void BrowseSource::subscribe() { throw std::logic_error("this source cannot be subscribed to"); }
void BrowseSource::unsubscribe() { throw std::logic_error("this source cannot be subscribed to"); }

namespace browse {
namespace {

// No limit, 0 and negative numbers all give the session's default, while 25 stays 25. The check
// has to come before the cast, which would turn -1 into a huge unsigned number.
std::optional<std::size_t> to_limit(std::optional<std::int64_t> limit) {
    if (!limit) return reddit::Session::kDefaultLimit;
    if (*limit <= 0) return reddit::Session::kDefaultLimit;
    return static_cast<std::size_t>(*limit);
}

// A missing time filter and an empty one become the same thing, an empty text.
reddit::Sort make_sort(const std::string& method, const std::optional<std::string>& t) {
    return reddit::Sort{method, t.value_or("")};
}

// Compares exactly, letter case included: "new" is a sort, "New" is not.
bool is_sort(const std::string& method) {
    for (const auto& m : sort_methods())
        if (m == method) return true;
    return false;
}

// The one source that answers is_subreddit with true. Listings, flairs and widgets are asked by
// name_; the subreddit's own data sit in about_ and are fetched when the title is first needed.
class SubredditSource final : public BrowseSource {
public:
    // Members are initialised in the order they are declared, and display_ and about_ read name_
    // and session_, so those two must stay declared first. The session must not be null, since it
    // is used right here. An empty display text falls back to the name.
    SubredditSource(SessionPtr s, std::string name, std::string display)
        : session_(std::move(s)),
          name_(std::move(name)),
          display_(display.empty() ? name_ : std::move(display)),
          about_(session_->subreddit(name_)) {}

    std::string display_name() const override { return display_; }
    // The first call may ask the service and throw. After a successful fetch the two held_ methods
    // below have answers too.
    std::string title() override { return about_.fetch()->title; }
    bool has_sort(const std::string& m) const override { return is_sort(m); }
    ListingPtr sort(const std::string& m, const std::optional<std::string>& t, std::optional<std::int64_t> limit,
                    const QueryParams& params) override {
        // Refused before a request is made.
        if (!is_sort(m)) throw NoSuchSort(m);
        reddit::Listing l = session_->subreddit_listing(name_, make_sort(m, t), to_limit(limit));
        return client_listing(add(l, params));
    }
    std::optional<bool> held_wiki_enabled() const override {
        // fetch() would ask the service, so it is called only when the data are already there.
        // None means not known yet, which differs from a known false.
        if (!about_.fetched()) return std::nullopt;
        return about_.fetch()->wiki_enabled;
    }
    std::optional<bool> held_user_is_moderator() const override {
        if (!about_.fetched()) return std::nullopt;
        return about_.fetch()->user_is_moderator;
    }
    bool is_subreddit() const override { return true; }
    std::string subreddit_name() const override { return name_; }
    std::shared_ptr<const reddit::Submission> sticky(int number) override { return session_->sticky(name_, number); }
    // Reads the templates afresh on each call. A failed request or an unreadable answer throws,
    // whereas valid JSON that is no array gives an empty list.
    std::vector<BrowseFlair> link_flairs() override {
        std::string body = session_->get_raw("/r/" + reddit::Session::enc(name_) + "/api/link_flair_v2");
        auto j = nlohmann::json::parse(body);
        std::vector<BrowseFlair> out;
        if (!j.is_array()) return out;
        for (const auto& t : j) {
            BrowseFlair f;
            // value() falls back only when the key is absent. An entry that is no object, or an id
            // that is not a text, throws and ends the whole read.
            f.id = t.value("id", "");
            // Checked by type because value() would throw on a null text; such a template is kept
            // with its text left unset.
            if (t.contains("text") && t["text"].is_string()) f.text = t["text"].get<std::string>();
            f.text_editable = t.value("text_editable", false);
            // Keeps the complete template as JSON, including fields that are not picked out above.
            f.raw = t.dump();
            out.push_back(std::move(f));
        }
        return out;
    }
    // Adds up the lengths of the two order lists in the layout: two entries in the top bar and
    // three in the sidebar give 5. An answer without "layout" throws.
    std::int64_t widget_count() override {
        std::string body = session_->get_raw("/r/" + reddit::Session::enc(name_) + "/api/widgets");
        auto j = nlohmann::json::parse(body);
        const auto& layout = j.at("layout");
        std::int64_t n = 0;
        for (const char* part : {"topbar", "sidebar"}) {
            // layout is const, and reading a missing key with [] is not allowed there, so
            // contains() must come first. A bar that is absent adds nothing.
            if (layout.contains(part) && layout[part].contains("order")) n += layout[part]["order"].size();
        }
        return n;
    }
    void subscribe() override {
        session_->post_raw("/api/subscribe", {{"action", "sub"}, {"sr_name", name_}});
    }
    void unsubscribe() override {
        session_->post_raw("/api/subscribe", {{"action", "unsub"}, {"sr_name", name_}});
    }

private:
    // Builds a new listing with the same path and limit and the extra parameters at the end. They
    // are appended without a search for duplicates, so a name already present is not replaced.
    reddit::Listing add(const reddit::Listing& l, const QueryParams& params) {
        if (params.empty()) return l;
        reddit::Params p = l.params();
        for (const auto& kv : params) p.push_back(kv);
        return session_->listing(l.path(), p, l.limit());
    }
    SessionPtr session_;
    std::string name_;
    std::string display_;
    reddit::Lazy<reddit::Subreddit> about_;
};

// Is not a subreddit, so the inherited defaults answer for pinned posts, widgets and subscription
// by throwing, and for flairs with an empty list.
class FrontPageSource final : public BrowseSource {
public:
    explicit FrontPageSource(SessionPtr s) : session_(std::move(s)) {}
    std::string display_name() const override { return kFrontPageName; }
    std::string title() override { return kFrontPageName; }
    bool has_sort(const std::string& m) const override { return is_sort(m); }
    ListingPtr sort(const std::string& m, const std::optional<std::string>& t, std::optional<std::int64_t> limit,
                    const QueryParams& params) override {
        if (!is_sort(m)) throw NoSuchSort(m);
        reddit::Listing l = session_->front_page(make_sort(m, t), to_limit(limit));
        // The listing is rebuilt only when there is something to add; its path and limit carry
        // over.
        if (!params.empty()) {
            reddit::Params p = l.params();
            for (const auto& kv : params) p.push_back(kv);
            l = session_->listing(l.path(), p, l.limit());
        }
        return client_listing(l);
    }

private:
    SessionPtr session_;
};

// comments_ is fixed at creation and decides whether sort lists the redditor's comments or
// submissions.
class RedditorSource final : public BrowseSource {
public:
    RedditorSource(SessionPtr s, std::string name, bool comments, std::string display)
        : session_(std::move(s)), name_(std::move(name)), comments_(comments), display_(std::move(display)) {}
    std::string display_name() const override { return display_; }
    // display_name may be empty, but the title then falls back to the redditor's name, without
    // asking the service.
    std::string title() override { return display_.empty() ? name_ : display_; }
    bool has_sort(const std::string& m) const override {
        // Has its own list instead of is_sort because "rising" is missing here; sort must
        // therefore test has_sort.
        return m == "new" || m == "hot" || m == "top" || m == "controversial";
    }
    ListingPtr sort(const std::string& m, const std::optional<std::string>& t, std::optional<std::int64_t> limit,
                    const QueryParams& params) override {
        if (!has_sort(m)) throw NoSuchSort(m);
        reddit::Listing l = comments_ ? session_->redditor_comments(name_, make_sort(m, t), to_limit(limit))
                                      : session_->redditor_submissions(name_, make_sort(m, t), to_limit(limit));
        if (!params.empty()) {
            reddit::Params p = l.params();
            for (const auto& kv : params) p.push_back(kv);
            l = session_->listing(l.path(), p, l.limit());
        }
        return client_listing(l);
    }

private:
    SessionPtr session_;
    std::string name_;
    bool comments_;
    std::string display_;
};

// Has no sorts: has_sort is false for any name and sort always throws, so a caller has to get its
// listing another way.
class PlainSource final : public BrowseSource {
public:
    explicit PlainSource(std::string display) : display_(std::move(display)) {}
    std::string display_name() const override { return display_; }
    std::string title() override { throw std::logic_error("this source has no title"); }
    bool has_sort(const std::string&) const override { return false; }
    ListingPtr sort(const std::string& m, const std::optional<std::string>&, std::optional<std::int64_t>,
                    const QueryParams&) override {
        throw NoSuchSort(m);
    }

private:
    std::string display_;
};

// Checks the sort name but then ignores it, as it does the time filter, limit and parameters.
class FakeReddit final : public BrowseSource {
public:
    FakeReddit(std::function<ListingPtr()> fu, std::string display) : fun(std::move(fu)), display_(std::move(display)) {}
    std::string display_name() const override { return display_; }
    std::string title() override { throw std::logic_error("this source has no title"); }
    bool has_sort(const std::string& m) const override { return is_sort(m); }
    // Every sort gives the same list: the substitute stands for a list that
    // has no sorts of its own (saved or upvoted posts).
    ListingPtr sort(const std::string& m, const std::optional<std::string>&, std::optional<std::int64_t>,
                    const QueryParams&) override {
        if (!is_sort(m)) throw NoSuchSort(m);
        // Runs the callable again on each sort, so nothing is kept between calls. An empty
        // callable throws std::bad_function_call.
        return fun();
    }

    std::function<ListingPtr()> fun;

private:
    std::string display_;
};

}  // namespace

const std::vector<std::string>& sort_methods() {
    // Built once on first use, so the returned reference stays valid for callers.
    static const std::vector<std::string> m = {"new", "hot", "rising", "top", "controversial"};
    return m;
}

// Needs a session that is not null, because the constructor already uses it. The front page and
// redditor sources first use theirs when a sort is asked.
SourcePtr subreddit_source(SessionPtr session, std::string name, std::string display_name) {
    return std::make_shared<SubredditSource>(std::move(session), std::move(name), std::move(display_name));
}
SourcePtr front_page_source(SessionPtr session) { return std::make_shared<FrontPageSource>(std::move(session)); }
SourcePtr redditor_source(SessionPtr session, std::string name, bool comments, std::string display_name) {
    return std::make_shared<RedditorSource>(std::move(session), std::move(name), comments, std::move(display_name));
}
SourcePtr plain_source(std::string display_name) { return std::make_shared<PlainSource>(std::move(display_name)); }
SourcePtr fake_reddit(std::function<ListingPtr()> fu, std::string display_name) {
    return std::make_shared<FakeReddit>(std::move(fu), std::move(display_name));
}

SessionPtr signed_in_session() {
    // The pointer form of any_cast gives null instead of throwing when g.reddit is empty or holds
    // another type. The second test catches a stored pointer that is itself null, so the result is
    // never null.
    if (auto* s = std::any_cast<SessionPtr>(&core::g.reddit); s && *s) return *s;
    throw std::runtime_error("no account is signed in");
}

SourcePtr current_source() {
    // any_cast matches the exact type, so g.subr must hold a SourcePtr, as the factories return; a
    // shared pointer to a derived class would not be found. The copy returned keeps the source
    // alive even if g.subr changes.
    if (auto* s = std::any_cast<SourcePtr>(&core::g.subr)) return *s;
    return nullptr;
}

}  // namespace browse
