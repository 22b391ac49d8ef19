/*
 * Stops the stored chat client, if there is one, before both holders are emptied.
 */
#include "chat/session_end.h"

#include "chat/client.h"

#include <memory>

namespace chat {

void end_session(std::any& chatbot, std::any& channels) {
    if (auto* client = std::any_cast<std::shared_ptr<Client>>(&chatbot)) {
        if (*client) (*client)->stop();
    }
    chatbot.reset();
    channels.reset();
}

}  // namespace chat
