#include "core/live_streams.h"

#include <map>
#include <mutex>

namespace core {

namespace {
std::mutex lock;
std::map<std::string, std::weak_ptr<reddit::Stream>> streams;
}  // namespace

void remember_live_stream(const std::string& id, const std::shared_ptr<reddit::Stream>& stream) {
    std::lock_guard<std::mutex> l(lock);
    // Threads come and go across sign-ins: drop the records whose streams ended.
    for (auto it = streams.begin(); it != streams.end();) it = it->second.expired() ? streams.erase(it) : std::next(it);
    streams[id] = stream;
}

std::shared_ptr<reddit::Stream> remembered_live_stream(const std::string& id) {
    std::lock_guard<std::mutex> l(lock);
    auto it = streams.find(id);
    return it == streams.end() ? nullptr : it->second.lock();
}

}  // namespace core
