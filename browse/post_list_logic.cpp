/*
 * Holds the decisions of the post list apart from its windows: what a load delivers, what a key, a
 * vote or an activated row means, and where leaving leads. Loads are told apart by an id.
 * issue_list_load stores the newest one in the pool's id1, while load_sub, run on a worker, keeps
 * comparing its job's id with that value and stops when they differ. Its results go out through
 * the callbacks in LoadOutput. The rest works from arguments and fixed tables, so the screen
 * passes in the current state.
 */
#include "browse/post_list_logic.h"

#include <array>

#include "reddit/objects.h"
#include "browse/source.h"
#include "text/templates.h"

namespace browse {

// Storing the id also cancels the load before it: that worker sees a different id1 at its next
// check and stops.
std::int64_t issue_list_load(core::ThreadPool& pool) {
    const std::int64_t id = pool.next_id();
    pool.id1 = id;
    return id;
}

// Matches no job as long as next_id does not hand out -1, so a running load stops and insert_sub
// drops the rows still queued.
void withdraw_list_load(core::ThreadPool& pool) { pool.id1 = -1; }

// Delivers pinned posts, then the listing, then one row without an item, which becomes Load More.
// Pinned ids are remembered so that the listing does not repeat them.
void load_sub(const LoadJob& job, const std::atomic<std::int64_t>& wanted, const LoadOutput& out) {
    auto withdrawn = [&] { return wanted.load() != job.id; };
    try {
        if (job.flairs && out.flairs) {
            std::vector<BrowseFlair> flairs;
            try {
                flairs = job.flairs();
            } catch (...) {
                // Flair templates are a convenience of later dialogs; a
                // subreddit that hides them still lists its posts.
            }
            out.flairs(std::move(flairs));
        }
        long y = job.y;
        std::set<std::string> used = job.skip_ids;
        if (job.sticky) {
            for (int number = 1; number <= 2; ++number) {
                if (withdrawn()) return;
                std::shared_ptr<const reddit::Submission> po;
                try {
                    po = job.sticky(number);
                } catch (...) {
                    break;  // no pinned post in this slot: none in the next either
                }
                if (!po) break;
                used.insert(po->id);
                out.row(BrowseRow{job.id, y, po, true});
                ++y;
            }
        }
        try {
            while (true) {
                if (withdrawn()) return;
                ItemPtr item = job.listing ? job.listing->next() : nullptr;
                if (!item) break;
                // A page may take a while: the load may have been withdrawn
                // meanwhile.
                if (withdrawn()) return;
                if (used.count(id_of(*item))) continue;
                out.row(BrowseRow{job.id, y, item, false});
                ++y;
            }
        } catch (...) {
            // A refused page or a dropped connection ends the walk; the list
            // keeps what came and offers "Load More." to try again.
            if (withdrawn()) return;
            // With job.y at 1 and three rows out, y is 4 and the count passed is 3. A count of 0
            // means that nothing came.
            if (out.failed) out.failed(job.id, std::current_exception(), y - job.y);
        }
        if (withdrawn()) return;
        out.row(BrowseRow{job.id, y, nullptr, false});
        if (job.change_focus && out.refocus) out.refocus(job.id, job.n);
    } catch (...) {
        // A hand-over that failed (the program is closing): nothing to tell.
    }
}

bool shows_pinned(const std::string& display_name, bool is_subreddit, bool option_on) {
    return display_name != kFrontPageName && is_subreddit && option_on;
}

long sort_row(const core::SortPreference& pair) {
    const auto& texts = text::sort_choice_texts();
    const core::SortPreference p = pair.as_pair();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text::SortPair c = text::convert_choice(texts[i]);
        if (c.first == p.method && c.second == p.time_filter) return static_cast<long>(i);
    }
    return -1;
}

std::vector<KeyBinding> post_list_keys(bool ctrldown) {
    std::vector<KeyBinding> keys = {
        {kModCtrl, kKeyUp, Command::Upvote},
        {kModCtrl, kKeyDown, Command::Downvote},
        {kModCtrl, kKeyBack, Command::ClearVote},
        {kModCtrl, 'T', Command::Report},
        {kModNone, kKeyDelete, Command::Delete},
        {kModNone, kKeyEscape, Command::Leave},
        {kModCtrl, 'H', Command::Hide},
        {kModAlt, 'N', Command::NewPost},
        {kModCtrl, 'N', Command::NewPost},
        {kModAlt, 'S', Command::Search},
        {kModNone, kKeyF1, Command::Help},
    };
    static constexpr std::array<Command, 7> info = {Command::Info1, Command::Info2, Command::Info3, Command::Info4,
                                                    Command::Info5, Command::Info6, Command::Info7};
    // With ctrldown set the digits work alone, otherwise together with Ctrl. A k of 0 gives '1'
    // and Info1.
    for (int k = 0; k < 7; ++k) keys.push_back({ctrldown ? kModNone : kModCtrl, '1' + k, info[k]});
    return keys;
}

const VoteRule& vote_rule(VoteKind kind) {
    static const std::array<VoteRule, 3> rules = {{
        {VoteKind::Up, 1, "you already upvoted this submission.", "upvote", "I couldn't upvote the post!", 1},
        {VoteKind::Down, -1, "you already downvoted this submission.", "downvote", "I couldn't downvote the post!",
         -1},
        {VoteKind::Clear, 0, "you already cleared the vote of this submission.", "clearvote",
         "I couldn't clear the vote on the post!", 0},
    }};
    // The enum value is the index, so the rows must stay in the order of VoteKind.
    return rules[static_cast<std::size_t>(kind)];
}

std::optional<std::string> vote_refusal(VoteKind kind, int likes, std::optional<int> pending) {
    const VoteRule& r = vote_rule(kind);
    // A vote still on its way counts as the post's state: pressing the key
    // again before the answer would send the same vote twice.
    const int state = pending ? *pending : likes;
    if (state == r.refused_likes) return std::string(r.refusal);
    return std::nullopt;
}

// With 25 posts, row 24 opens, row 25 loads more and row 26 leaves; no position at all also
// leaves. Load More is tested first because in an empty list the next test would take it as
// leaving.
Activation activation(std::optional<long> pos, const std::string& row_text, std::size_t posts) {
    const long n = static_cast<long>(posts);
    const long p = pos ? *pos : n;
    if (pos && p >= n && row_text == kLoadMore) return Activation::LoadMore;
    if (posts == 0 || (p >= n && (!pos || row_text == kBack))) return Activation::Leave;
    if (p >= 0 && p < n) return Activation::Open;
    return Activation::Nothing;
}

ReturnTo return_target(int backto) {
    switch (backto) {
        case 0: return ReturnTo::SubredditList;
        case 2: return ReturnTo::RedditorList;
        case 4: return ReturnTo::Profile;
        case 7: return ReturnTo::PostScreen;
        default: return ReturnTo::Home;
    }
}

std::optional<Step> step_post(const std::vector<std::string>& ids, const std::string& open_id, int dir) {
    if (ids.empty()) return std::nullopt;
    const std::string& end = dir < 0 ? ids.front() : ids.back();
    // Must come before the search: with the open post ruled out at the end it moves towards, x - 1
    // cannot wrap below 0 and x + 1 stays in range. With ids a, b, c and b open, dir -1 gives 0
    // and dir 1 gives 2; an id not listed leads to the last row.
    if (end == open_id) return Step{true, 0};
    for (std::size_t x = 0; x < ids.size(); ++x) {
        if (ids[x] == open_id) return Step{false, dir < 0 ? x - 1 : x + 1};
    }
    return Step{false, ids.size() - 1};
}

std::string row_text(const reddit::Thing& item, const std::string& rn) { return text::post_name(item, rn); }

}  // namespace browse
