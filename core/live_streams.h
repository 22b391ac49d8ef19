// Which update stream each followed live thread got, by thread id, so that
// following a thread again while its earlier stream still runs keeps that
// stream instead of opening a second one (whose updates would be announced
// twice). Sign-in and the post screen's follow button both record here.
#pragma once

#include <memory>
#include <string>

namespace reddit {
class Stream;
}

namespace core {

// Weak: the stream jobs own the streams (in g.streamthreads) and drop them.
void remember_live_stream(const std::string& id, const std::shared_ptr<reddit::Stream>& stream);
// The stream recorded for the thread while it still exists, else null.
std::shared_ptr<reddit::Stream> remembered_live_stream(const std::string& id);

}  // namespace core
