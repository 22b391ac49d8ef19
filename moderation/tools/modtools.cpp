// The openers of the moderator's dialogs: each shows its dialog, makes its
// Reddit calls once the dialog is gone and reports the outcome.
#include "moderation/tools/modtools.h"

#include <wx/textctrl.h>

#include "browse/source.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "moderation/tools/modtools_dialogs.h"
#include "reddit/session.h"

namespace modtools {

namespace {

// Runs a dialog's modal loop and destroys it; the loop's code.
template <class D>
int run(D* d) {
    // The dialog is still alive on return. Callers copy GetValue out first and call Destroy
    // themselves; the other order would read a dialog that may be gone.
    const int code = d->ShowModal();
    return code;
}

// Gives an empty string for anything but a post or a comment, including a subreddit.
std::string fullname_of(const ThingPtr& t) {
    if (auto p = reddit::as<reddit::Submission>(t)) return p->name;
    if (auto c = reddit::as<reddit::Comment>(t)) return c->name;
    return {};
}

std::string subreddit_of(const ThingPtr& t) {
    if (auto p = reddit::as<reddit::Submission>(t)) return p->subreddit;
    if (auto c = reddit::as<reddit::Comment>(t)) return c->subreddit;
    if (auto s = reddit::as<reddit::Subreddit>(t)) return s->display_name;
    return {};
}

// The author's user name; empty when the item has none (deleted).
std::string author_of(const ThingPtr& t) {
    // The "[deleted]" placeholder is turned into an empty name, which get_notes takes as a reason
    // to make no request.
    std::string a;
    if (auto p = reddit::as<reddit::Submission>(t)) a = p->author;
    if (auto c = reddit::as<reddit::Comment>(t)) a = c->author;
    if (a == "[deleted]") a.clear();
    return a;
}

}  // namespace

std::shared_ptr<reddit::Session> browse_session() { return browse::signed_in_session(); }

// A source that is not a subreddit still gives a name, its display name; only a missing source
// gives an empty string.
std::string current_subreddit() {
    auto src = browse::current_source();
    if (!src) return {};
    if (src->is_subreddit()) return src->subreddit_name();
    return src->display_name();
}

// ---------------------------------------------------------------- removal reasons

std::vector<ThingPtr> removal_reasons(const std::string& sub) {
    // Failures pass through to the caller, since nothing is caught here. removedialog relies on
    // that to report them and stop.
    return parse_removal_reasons(browse_session()->get_raw(removal_reasons_path(sub)), sub);
}

// Returns the title as typed, and only after the request went through. Cancelling and failing both
// give none, so a caller adds a row only for a reason that was created.
std::optional<std::string> newreason() {
    auto* d = new newreason_dlg();
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    // A dialog can also close without a usable value, so the close code alone is not enough to go
    // on.
    if (code == wxID_CANCEL || !v) return std::nullopt;
    try {
        browse_session()->request_raw("POST", removal_reasons_path(current_subreddit()), {},
                                      removal_reason_form(v->first, v->second));
        return v->first;
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error cropped up while Adding the removal reason.");
        return std::nullopt;
    }
}

std::string update_reason(const ThingPtr& e) {
    // Read before the dialog opens, because cancelling and a failed update both hand it back. The
    // caller can put the result in its row in every case.
    const std::string old_title = text_of(e, "title");
    auto* d = new removalupdate(e);
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    if (code == wxID_CANCEL || !v) return old_title;
    try {
        // The record's own subreddit comes first; the one on screen is used only when the record
        // names none.
        std::string sub = text_of(e, "subreddit");
        if (sub.empty()) sub = current_subreddit();
        browse_session()->request_raw("PUT", removal_reason_path(sub, text_of(e, "id")), {},
                                      removal_reason_form(v->first, v->second));
        return v->first;
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error cropped up while updating the removal reason.");
        return old_title;
    }
}

// ---------------------------------------------------------------- removal

void removedialog(const ThingPtr& e) {
    std::vector<ThingPtr> reasons;
    try {
        // The reasons of the item's own subreddit, whatever screen is shown.
        reasons = removal_reasons(subreddit_of(e));
    } catch (const std::exception&) {
        // Told, rather than a dialog that never opens without a word.
        core::send_error2(std::current_exception(), "An error cropped up while fetching the removal reasons.");
        return;
    }
    auto* d = new removeit(std::move(reasons));
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    if (code == wxID_CANCEL || !v) return;
    try {
        // Stays unset when no reason was picked, which removal_requests can tell apart from a
        // reason whose id is empty.
        std::optional<std::string> reason_id;
        if (v->reason) reason_id = text_of(v->reason, "id");
        send_all(*browse_session(), removal_requests(fullname_of(e), v->note, v->spam, reason_id));
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error cropped up while removing.");
        return;
    }
    // Reached only when send_all returned without throwing; every other path has left the function
    // by now.
    core::show_dialog("That has been removed successfully.", "That showed them!", core::INFO_BOX);
}

// ---------------------------------------------------------------- notes

void modnote(const std::vector<ThingPtr>& e) {
    // The dialog is given all the candidates in e and returns the one picked. Subreddit, author
    // and fullname are then all taken from that item, so the note concerns the pick and not simply
    // the first entry.
    auto* d = new moddialog(e);
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    if (code == wxID_CANCEL || !v) return;
    try {
        browse_session()->request_raw(
            "POST", "/api/mod/notes", {},
            note_form(subreddit_of(v->item), author_of(v->item), v->note, v->code, fullname_of(v->item)));
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error cropped up while adding your note.");
        return;
    }
    core::show_dialog("Note added.", kGreat, core::INFO_BOX);
}

// Reduces the object to a user name and passes it to the overload below. A Redditor gives its own
// name, a post or comment its author, and anything else an empty name, which ends without a
// request.
std::vector<std::string> get_notes(const ThingPtr& a, const std::string& sub) {
    if (!a) return {};
    std::string name;
    if (auto r = reddit::as<reddit::Redditor>(a))
        name = r->name;
    else
        name = author_of(a);
    return get_notes(name, sub);
}

std::vector<std::string> get_notes(const std::string& a, const std::string& sub) {
    // Tested again here because callers may pass a plain name that never went through author_of.
    if (a.empty() || a == "[deleted]") return {};
    return note_lines(browse_session()->get_raw("/api/mod/notes/recent", recent_notes_query(sub, a)));
}

// ---------------------------------------------------------------- bans

void banauthor(const std::string& e, const std::string& sub) {
    auto* d = new banscreen(e);
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    if (code == wxID_CANCEL || !v) return;
    try {
        browse_session()->request_raw("POST", ban_path(sub), {}, ban_form(v->name, v->reason, v->duration));
        core::show_dialog(banned_message(v->name), kGreat, core::INFO_BOX);
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error cropped up while banning.");
    }
}

// ---------------------------------------------------------------- flair templates

namespace {
template <class D>
std::optional<std::tuple<std::string, bool, bool>> flair_values(D* d) {
    // The values are copied out whatever the close code, since the dialog must be destroyed on
    // every path; they are dropped below unless OK was pressed.
    const int code = run(d);
    auto v = d->GetValue();
    d->Destroy();
    // Escape and the close box leave the template as it was.
    if (code != wxID_OK) return std::nullopt;
    return v;
}

// Serves creating and editing alike: new_flair passes an empty id, edit_flair the template's own.
// The record comes from the service's answer rather than the typed values, and an answer that
// cannot be read is reported through the same handler as a failed request.
ThingPtr send_template(const std::string& id, const std::tuple<std::string, bool, bool>& v, const char* failure) {
    try {
        const auto& [text, mod_only, editable] = v;
        return template_record(browse_session()->request_raw(
            "POST", flair_template_path(current_subreddit()), {}, flair_template_form(id, text, mod_only, editable)));
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), failure);
        return nullptr;
    }
}
}  // namespace

// Sends nothing: the caller gets the typed values and decides what to do with them. new_flair
// builds on it.
std::optional<std::tuple<std::string, bool, bool>> new_flair_values() { return flair_values(new new_flair_dlg()); }

ThingPtr new_flair() {
    auto v = new_flair_values();
    if (!v) return nullptr;
    return send_template({}, *v, "an error occurred while creating your flair.");
}

// Null covers both leaving the dialog and a failed update, but only the failure has been reported
// to the user.
ThingPtr edit_flair(const std::string& id, const std::string& title, bool modonly, bool texteditable) {
    auto v = flair_values(new edit_flair_dlg(title, modonly, texteditable));
    if (!v) return nullptr;
    return send_template(id, *v, "an error occurred while updating your flair.");
}

// ---------------------------------------------------------------- collections

ThingPtr new_collection() {
    auto* d = new new_collection_dlg();
    const int code = run(d);
    // GetValue's result is copied into the bindings, so title and description outlive the dialog
    // destroyed on the next line.
    auto [title, description] = d->GetValue();
    d->Destroy();
    if (code != wxID_OK) return nullptr;
    try {
        auto s = browse_session();
        // The form takes the name field of the fetched subreddit, while current_subreddit gives
        // only a display name. This costs one more request, and its failure is reported like that
        // of the creation.
        auto sr = s->subreddit(current_subreddit()).fetch();
        return make_record(s->request_raw("POST", "/api/v1/collections/create_collection", {},
                                          create_collection_form(sr->name, title, description)));
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "an error occurred while creating your collection.");
        return nullptr;
    }
}

ThingPtr edit_collection(const ThingPtr& id, const std::string& title, const std::string& description) {
    auto* d = new edit_collection_dlg(title, description);
    const int code = run(d);
    auto [new_title, new_description] = d->GetValue();
    d->Destroy();
    if (code != wxID_OK) return nullptr;
    try {
        auto s = browse_session();
        // Title and description travel in separate requests, both keyed by this id, with the
        // description first. The function reaches its final return only when neither request
        // threw.
        const std::string cid = text_of(id, "collection_id");
        s->request_raw("POST", "/api/v1/collections/update_collection_description", {},
                       {{"api_type", "json"}, {"collection_id", cid}, {"description", new_description}});
        s->request_raw("POST", "/api/v1/collections/update_collection_title", {},
                       {{"api_type", "json"}, {"collection_id", cid}, {"title", new_title}});
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "an error occurred while updating your collection.");
        return nullptr;
    }
    // Hands back the very record that was passed in, not one built from the typed values, so
    // non-null here means that both requests went through.
    return id;
}

std::optional<std::string> collection_picker(const std::vector<ThingPtr>& col) {
    auto* d = new collection_dlg(col);
    // The close code is ignored: whether a row was chosen is read from GetValue alone, which is
    // empty when none was.
    run(d);
    auto v = d->GetValue();
    d->Destroy();
    return v;
}

// ---------------------------------------------------------------- rules

ThingPtr make_rule(const ThingPtr& rule2) {
    // A new rule starts from an empty JSON object, so the dialog is given a record in either case
    // and needs no separate path for null.
    auto* d = new rule_dlg(rule2 ? rule2 : make_record("{}"));
    const int code = run(d);
    ThingPtr v = d->GetValue();
    d->Destroy();
    // Any close code other than cancel returns the dialog's record as it stands. Unlike the
    // openers above, this function itself makes no request and shows no message.
    if (code == wxID_CANCEL) return nullptr;
    return v;
}

// ---------------------------------------------------------------- user flair

void userflair(const std::vector<std::pair<std::string, std::string>>& reddits, std::size_t which,
               const std::string& redditor) {
    if (reddits.empty()) {
        core::show_dialog("You have no subreddits that you are a mod of.", "Uh oh!", core::INFO_BOX);
        return;
    }
    auto* d = new userflair_dlg(reddits, which, redditor);
    // The flag is read straight after construction: a dialog that could not be set up is never
    // shown, yet it still has to be destroyed. The close code is not used, and no value is read
    // back.
    if (!d->failed) run(d);
    d->Destroy();
}

}  // namespace modtools
