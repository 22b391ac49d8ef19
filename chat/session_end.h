// Ends the chat session of the signed-in account at logout and at exit: the
// client's threads are stopped and joined, and the next account signs in to
// chat on its own.
#pragma once

#include <any>

namespace chat {

// `chatbot` holds the client (a std::shared_ptr<chat::Client>) or nothing;
// `channels` the channel records behind the channel list. Both end empty.
void end_session(std::any& chatbot, std::any& channels);

}  // namespace chat
