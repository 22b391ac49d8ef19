// Runs against SDL's dummy audio driver (SDL_AUDIODRIVER=dummy), which
// plays in real time without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "platform/services.h"

namespace {

// The folder of the sound files, supplied as a macro by the build.
const std::string kData = QUELMO_SERVICES_DATA;

// A file that cannot be opened gives an empty vector rather than an error, so a caller that needs
// real data must check for that.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for a condition, without a fixed sleep deciding the outcome.
template <class F>
bool eventually(F condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts.
    return condition();
}

}  // namespace

TEST(Audio, PlaysAnOggFileUntilItEndsOrIsStopped) {
    auto audio = platform::make_system_audio();
    ASSERT_TRUE(audio->open());
    EXPECT_TRUE(audio->open());  // opening again keeps the one output

    const auto first = audio->play_file(kData + "/tone.ogg", 0.5);
    // Handle 0 means that nothing is playing; a started sound has a nonzero handle.
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(audio->is_playing(first));
    audio->set_volume(first, 0.2);
    audio->stop(first);
    // Holds immediately, without waiting: stopping takes effect before the call returns.
    EXPECT_FALSE(audio->is_playing(first));
    audio->stop(first);  // twice is harmless

    const auto second = audio->play_file(kData + "/tone.ogg", 1.0);
    ASSERT_NE(second, 0u);
    // The first sound's handle is not given out again, so an old handle cannot act on a newer
    // sound.
    EXPECT_NE(second, first);
    EXPECT_TRUE(audio->is_playing(second));
    EXPECT_TRUE(eventually([&] { return !audio->is_playing(second); }));  // 1.5 s of sound
    audio->set_volume(second, 0.5);  // on an ended sound: nothing happens
    audio->close();
}

TEST(Audio, PlaysFlacFromMemory) {
    auto audio = platform::make_system_audio();
    ASSERT_TRUE(audio->open());
    const auto flac = read_bytes(kData + "/tone.flac");
    ASSERT_FALSE(flac.empty());
    const auto h = audio->play_memory(flac, 0.5);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(audio->is_playing(h));
    EXPECT_TRUE(eventually([&] { return !audio->is_playing(h); }));
}

TEST(Audio, BadInputGivesNoHandle) {
    auto audio = platform::make_system_audio();
    ASSERT_TRUE(audio->open());
    EXPECT_EQ(audio->play_file(kData + "/no-such-sound.ogg", 1.0), 0u);
    EXPECT_EQ(audio->play_file(kData, 1.0), 0u);  // a folder
    EXPECT_EQ(audio->play_file("", 1.0), 0u);
    EXPECT_EQ(audio->play_memory({}, 1.0), 0u);
    // Starts with the FLAC marker but has no valid stream behind it, so recognising the first four
    // bytes is not enough to get a handle.
    EXPECT_EQ(audio->play_memory({'f', 'L', 'a', 'C', 0, 0, 0, 0, 1, 2, 3}, 1.0), 0u);
    std::vector<std::uint8_t> noise(4096);
    // Repeatable noise: the product is shifted right by 3 and cut to its low byte. For i = 1, 7919
    // >> 3 is 989, which is stored as 221.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    EXPECT_EQ(audio->play_memory(noise, 1.0), 0u);
    // Unknown handles are ignored.
    EXPECT_FALSE(audio->is_playing(0));
    EXPECT_FALSE(audio->is_playing(12345));
    audio->stop(12345);
    audio->set_volume(12345, 0.5);
    // Volumes outside 0..1 are clamped rather than refused.
    const auto h = audio->play_file(kData + "/tone.ogg", 7.0);
    // Both out-of-range volumes must still start a sound; a negative one does not count as bad
    // input.
    EXPECT_NE(h, 0u);
    EXPECT_NE(audio->play_file(kData + "/tone.ogg", -1.0), 0u);
}

TEST(Audio, PlaysWithoutAnExplicitOpen) {
    auto audio = platform::make_system_audio();
    // Without a call to open, playing has to get the output ready itself.
    const auto h = audio->play_file(kData + "/tone.ogg", 1.0);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(audio->is_playing(h));
}

TEST(Audio, ManySoundsAtOnceFromSeveralThreads) {
    auto audio = platform::make_system_audio();
    ASSERT_TRUE(audio->open());
    const auto flac = read_bytes(kData + "/tone.flac");
    // One list per thread, created before the threads start. Each thread appends only to its own,
    // so the lists need no lock.
    std::vector<std::vector<platform::SoundHandle>> handles(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                // Even rounds play the file and odd rounds the memory copy, so both ways of
                // loading run at the same time on one audio object.
                auto h = (i % 2) ? audio->play_memory(flac, 0.3) : audio->play_file(kData + "/tone.ogg", 0.3);
                handles[t].push_back(h);
                audio->is_playing(h);
                // Rounds 0, 3, 6 and 9 stop their sound, so starting, asking and stopping overlap
                // between threads. The other 32 sounds are left to play.
                if (i % 3 == 0) audio->stop(h);
            }
        });
    for (auto& th : threads) th.join();
    std::set<platform::SoundHandle> unique;
    for (const auto& list : handles)
        for (auto h : list) {
            EXPECT_NE(h, 0u);  // more than the first 16 channels: the mixer grows
            unique.insert(h);
        }
    // 4 threads times 12 sounds. Any handle given out twice, even after a stop, would make the set
    // smaller.
    EXPECT_EQ(unique.size(), 48u);
    audio->close();
    // Closing ends every sound, and the old handles can still be asked about afterwards.
    for (auto h : unique) EXPECT_FALSE(audio->is_playing(h));
}

TEST(Audio, NoOutputMeansNoSoundAndNoCrash) {
    // The variable must be set before the output is opened, and it stays set for the rest of the
    // process.
    setenv("SDL_AUDIODRIVER", "quelmo-no-such-driver", 1);
    auto audio = platform::make_system_audio();
    EXPECT_FALSE(audio->open());
    EXPECT_EQ(audio->play_file(kData + "/tone.ogg", 1.0), 0u);
    EXPECT_EQ(audio->play_memory(read_bytes(kData + "/tone.flac"), 1.0), 0u);
    // 1 was never handed out here, so it must be answered like any unknown handle.
    EXPECT_FALSE(audio->is_playing(1));
    audio->close();
}
