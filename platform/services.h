// Program-wide services that stand between the program and the desktop.
// Each service is an interface with one installed instance; the program
// installs the real implementation at start-up, tests install recorders.
// Every call is safe without an installed implementation: a default that
// does nothing (and reports failure) is used.
//
// Installing is thread-safe. Installing nullptr puts the do-nothing default
// back. A replaced instance is kept alive until the process ends, so a
// reference that another thread obtained from speech(), audio() and the
// like stays valid while that thread still uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- speech
class Speech {
public:
    virtual ~Speech() = default;
    // Speaks text through the running screen reader's speech service.
    // interrupt: cancel what is being spoken first. Returns false when
    // nothing could be spoken (no daemon, no connection, text not UTF-8);
    // never blocks long. Thread-safe; connects on first use and again after
    // the daemon restarts. An empty text with interrupt only silences.
    virtual bool speak(const std::string& text, bool interrupt) = 0;
};
Speech& speech();
void install_speech(std::unique_ptr<Speech> s);
std::unique_ptr<Speech> make_system_speech();   // speech-dispatcher

// ----------------------------------------------------------------- audio
// The output is opened once for the program's life (the first play opens
// it when open() was not called). Handles name one playing sound; 0 means
// none. Volumes outside 0..1 are clamped. Thread-safe.
using SoundHandle = std::uint64_t;
class Audio {
public:
    virtual ~Audio() = default;
    virtual bool open() = 0;                 // false when no output could be opened
    virtual void close() = 0;
    // Plays an OGG file at volume (0.0-1.0), looping off. 0 on failure.
    virtual SoundHandle play_file(const std::string& path, double volume) = 0;
    // Plays FLAC (or any format the library decodes) bytes from memory.
    virtual SoundHandle play_memory(const std::vector<std::uint8_t>& bytes, double volume) = 0;
    virtual void set_volume(SoundHandle h, double volume) = 0;
    virtual bool is_playing(SoundHandle h) = 0;
    virtual void stop(SoundHandle h) = 0;
};
Audio& audio();
void install_audio(std::unique_ptr<Audio> a);
std::unique_ptr<Audio> make_system_audio();     // SDL2_mixer

// --------------------------------------------------------- notifications
class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows a desktop notification. Never throws; false when not shown.
    virtual bool notify(const std::string& title, const std::string& message) = 0;
};
Notifier& notifier();
void install_notifier(std::unique_ptr<Notifier> n);
// The system notifier, clipboard and shell may be called on any thread:
// off the GUI thread the work is queued to it, and the answer (true,
// Opened) means "queued". Link refusal is decided at once on every thread.
std::unique_ptr<Notifier> make_system_notifier();  // wxNotificationMessage (GUI thread)

// ------------------------------------------------------------- clipboard
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool put_text(const std::string& text) = 0;
};
Clipboard& clipboard();
void install_clipboard(std::unique_ptr<Clipboard> c);
std::unique_ptr<Clipboard> make_system_clipboard();  // wxTheClipboard (GUI thread)

// ----------------------------------------------------------------- shell
enum class OpenResult { Opened, Refused, Failed };
class Shell {
public:
    virtual ~Shell() = default;
    // Opens a link in the browser: only http, https and mailto; anything
    // else is Refused and nothing is started.
    virtual OpenResult open_link(const std::string& url) = 0;
    // Opens a folder (or a file) with the desktop's program for it;
    // Failed when it does not exist.
    virtual OpenResult open_folder(const std::string& path) = 0;
    // Starts a program with an argument vector (argv[0] is the program);
    // no shell is involved. False when it could not be started.
    virtual bool start_program(const std::vector<std::string>& argv) = 0;
};
Shell& shell();
void install_shell(std::unique_ptr<Shell> s);
std::unique_ptr<Shell> make_system_shell();
// True for the schemes a link from content may open with (http, https,
// mailto; the scheme in any letter case). http and https need "://" and a
// host; mailto needs an address. Relative links, control characters and
// leading blanks are refused.
bool is_openable_link(const std::string& url);
// Starts argv[0] (searched on PATH when it holds no slash) with the
// arguments as given, in a session of its own, without a shell; the child
// is reaped when it ends. False when argv is empty or it could not start.
// The system shell's start_program uses it; it needs no GUI.
bool spawn_program(const std::vector<std::string>& argv);

// Environment and folders (XDG on Linux). These are plain functions.
std::optional<std::string> getenv_value(const std::string& name);
std::string home_folder();
std::string config_folder();     // $XDG_CONFIG_HOME or ~/.config
std::string data_folder();       // $XDG_DATA_HOME or ~/.local/share
std::string downloads_folder();  // XDG download dir, else ~/Downloads

// ------------------------------------------------------- data protection
// Protects secrets stored in user files with a per-user key.
struct ProtectError : std::runtime_error { using std::runtime_error::runtime_error; };
std::vector<std::uint8_t> protect(const std::vector<std::uint8_t>& plain);
// Throws ProtectError when the blob cannot be opened (another user's or
// computer's key, damaged, or not a protected blob).
std::vector<std::uint8_t> unprotect(const std::vector<std::uint8_t>& blob);
// True when bytes start with the protected form's magic.
bool is_protected_blob(const std::vector<std::uint8_t>& bytes);
// Where the per-user key lives; tests point it at a temporary folder.
// An empty folder goes back to the default, data_folder()/"Quelmo for Reddit".
void set_key_folder(const std::string& folder);
// The key file in use: the key folder + "/protect.key" (mode 0600).
std::string key_file_path();

// ------------------------------------------------------- signature check
// Ed25519 detached signature (64 bytes) of a file against a public key
// (32 bytes). False on any failure, including an unreadable file.
// The signature is the plain (not pre-hashed) Ed25519 signature over the
// whole file content, as crypto_sign_detached makes it; the file is read
// into memory, which suits an installer's size. The signer must use the
// same form (not Ed25519ph).
bool verify_file_signature(const std::string& file_path,
                           const std::vector<std::uint8_t>& signature,
                           const std::vector<std::uint8_t>& public_key);
// Reads hexadecimal text (either letter case, blanks at the ends ignored)
// of exactly `size` bytes; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> parse_hex(const std::string& text, std::size_t size);
// The publisher's 32-byte public key: the environment variable
// QUELMO_PUBLISHER_KEY when set, else the build setting of that name.
// nullopt when neither holds a valid key (then no installer is trusted).
std::optional<std::vector<std::uint8_t>> publisher_key();

}  // namespace platform
