// The post editor "New post.": the subreddit, posting guidelines, subject,
// body with the spelling and markdown tools, live statistics, link flair,
// inline media, the link and notification choices, and "Post.", "Save as
// Draft." (or "Delete Draft." for a stored draft) and "Cancel.".
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/editor_tools.h"
#include "compose/submission.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;
namespace platform { class AccessibleList; }

namespace compose {

// Deletes the stored draft the editor was opened from; true when deleted
// (the editor then closes).
using DeleteDraft = std::function<bool()>;

class post_dlg : public wxDialog {
public:
    // `requirements` and `first_flairs` are those of reddits[which], read by
    // the opener before the dialog is built.
    post_dlg(const Choices& reddits, long which, const std::string& title, const std::string& body, int draft,
             const Requirements& requirements, std::vector<FlairTemplate> first_flairs,
             DeleteDraft delete_draft = {});

    void fillflairs(long row);     // a row of the subreddit list became selected
    void update_stats();           // after a key in the subject or the body
    void speakstats();             // F2
    void speakhelp();              // F1
    void end();                    // Escape; the draft actions on success
    void cancel();                 // "Cancel."
    void post();                   // "Post." and Ctrl+Enter
    void procmedia(long row);      // a row of the media list activated
    void savedraft();              // "Save as Draft."
    void deletedraft();            // "Delete Draft."
    int GetValue() const { return ok_post; }

    Choices reddits;
    platform::AccessibleList* bmenu = nullptr;
    wxTextCtrl* guidelines = nullptr;  // only when there are guidelines
    wxTextCtrl* subject = nullptr;
    wxTextCtrl* body = nullptr;
    wxTextCtrl* stats = nullptr;
    platform::AccessibleList* flairs = nullptr;
    platform::AccessibleList* medialist = nullptr;
    wxCheckBox* link = nullptr;
    wxCheckBox* notif = nullptr;
    wxButton* post_button = nullptr;
    wxButton* draft_button = nullptr;  // "Save as Draft." or "Delete Draft."
    wxButton* cancel_button = nullptr;

    std::vector<FlairTemplate> s;  // the templates behind the flair rows ("No Flair" is row 0)
    MediaMap media;
    std::vector<std::string> media_order;  // the anchors of the media rows, in order
    int ok_post = 0;

private:
    void schedule_stats();
    long destination_row() const;

    bool stats_pending_ = false;  // a refresh is on its way

    std::unique_ptr<EditorTools> tools_;
    DeleteDraft delete_draft_;
};

// The opener: refuses an empty list with "Uh oh!"; reads the requirements
// and flairs of the preselected subreddit (a failure is reported and the
// editor does not open); shows the editor and returns 1 when a post was
// submitted, else 0.
int new_post(const Choices& reddits, long which, const std::string& title = "", const std::string& body = "",
             int draft = 0, DeleteDraft delete_draft = {});

// The media file chooser; tests answer for it. Returns the chosen path, or
// nothing when cancelled.
using MediaChooser = std::function<std::optional<std::string>(wxWindow* parent)>;
void set_media_chooser(MediaChooser chooser);

}  // namespace compose
