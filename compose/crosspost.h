// The crosspost editor "Crossposting.": the user's subscriptions, a title of
// their own and a flair of the destination, then "Post." or "Cancel.".
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <vector>

#include "compose/submission.h"

class wxButton;
class wxTextCtrl;
namespace platform { class AccessibleList; }

namespace compose {

class crosspost_dlg : public wxDialog {
public:
    // `reddits`: the sorted subscriptions; `first_flairs`: the templates of
    // row 0, read by the opener.
    crosspost_dlg(std::shared_ptr<const reddit::Submission> origin, Choices reddits,
                  std::vector<FlairTemplate> first_flairs);

    void fillflairs(long row);  // a row of the subreddit list became selected
    void post();                // "Post."
    void cancel();              // "Cancel." and Escape
    void end();
    // Whether a crosspost was made before the editor closed.
    bool posted() const { return posted_; }

    std::shared_ptr<const reddit::Submission> original;
    Choices reddits;
    platform::AccessibleList* bmenu = nullptr;
    wxTextCtrl* subject = nullptr;
    platform::AccessibleList* flairs = nullptr;
    wxButton* post_button = nullptr;
    wxButton* cancel_button = nullptr;

private:
    bool posted_ = false;
};

// The opener: reads the subscriptions and the first one's flairs, shows the
// editor and returns when it is closed. Nothing opens when the
// subscriptions cannot be read.
void crosspost(std::shared_ptr<const reddit::Submission> origin);

}  // namespace compose
