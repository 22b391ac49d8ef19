// The editors that other screens open: the comment editor and the
// private-message editor. Each is modal, parented to the main window, and
// gone when the call returns.
#pragma once

#include <functional>
#include <string>

#include "reddit/objects.h"

class wxWindow;

namespace compose {

// What the comment editor sends with: called with the typed text when the
// user presses "Post." (or Ctrl+Enter); returns what was made (for a reply,
// the new comment) or throws, and the editor then reports the failure and
// stays open with the text.
using SendComment = std::function<reddit::ThingPtr(const std::string& text)>;

// Opens the comment editor labelled `prompt`, with `original` shown
// read-only under "Original content." and the input filled with
// `default_value`. Returns what `send` returned, or nullptr when the user
// cancelled.
reddit::ThingPtr make_comment(wxWindow* parent, const std::string& prompt, const std::string& original,
                              SendComment send, const std::string& default_value = "");

// What the message editor sends with; null: as the signed-in user.
using SendMessage = std::function<void(const std::string& to, const std::string& subject, const std::string& text)>;

// Opens "New Message." and returns when it is closed; `author`, when not
// empty, is written into the recipient field at the start.
void new_message(wxWindow* parent, SendMessage send = nullptr, const std::string& author = "");

// Tests of the screens that open the editors answer for them instead of a
// modal dialog; an empty function opens the dialogs again.
using CommentHook = std::function<reddit::ThingPtr(const std::string& prompt, const std::string& original,
                                                   const SendComment& send, const std::string& default_value)>;
void set_comment_hook(CommentHook hook);
using MessageHook = std::function<void(const SendMessage& send, const std::string& author)>;
void set_message_hook(MessageHook hook);

}  // namespace compose
