/*
 * Turns the settings and token of a wxg into one list of 32 values, keeps that list in a .dat file
 * as a pickle, and reads it back. build_record and load_record agree on nothing but the position
 * of each item, so a change to one needs the same change in the other. The token travels in item 0
 * in its stored form, and read_token turns it into plain text on demand. store_new_account joins
 * the parts: it loads an existing file, sets the new token and writes the result.
 */
#include "core/account_record.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/wxg.h"
#include "platform/services.h"

namespace core {

namespace fs = std::filesystem;
using pickle::List;
using pickle::Value;

// "a/b:c" becomes "abc"; a name made up solely of the removed characters becomes empty.
std::string sanitize_account_name(const std::string& user_name) {
    std::string out;
    // strchr also matches the zero that ends its search string, so a zero character in the name
    // would count as found; the second test keeps it.
    for (char c : user_name)
        if (!std::strchr("\\/*?:\"<>|", c) || c == '\0') out += c;
    return out;
}

// The separator is added only where the folder lacks one: "data" and "data/" both give
// "data/ann.dat" for "ann". The name must not start with a slash, because fs::path would then drop
// the folder.
std::string account_file_path(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / (name + ".dat")).string();
}

namespace {

Value text_list(const std::vector<std::string>& v) {
    List l;
    for (const auto& s : v) l.emplace_back(s);
    return Value(std::move(l));
}

// A bare method is written as plain text and a pair as a two-item list, with none for a missing
// filter. sort_from reads the plain text back as a pair without a filter.
Value sort_value(const SortPreference& sp) {
    if (!sp.is_pair) return Value(sp.method);
    return Value(List{Value(sp.method), sp.time_filter ? Value(*sp.time_filter) : Value()});
}

// ---- readers that fall back on the default for a value of the wrong kind
void take(const Value& v, bool& field, bool def) {
    // An integer counts as a truth value here, so a stored 1 loads as true and 0 as false.
    if (v.is_bool()) field = v.as_bool();
    else if (v.is_int()) field = v.as_int() != 0;
    else field = def;
}
void take(const Value& v, std::string& field, const std::string& def) {
    field = v.is_str() ? v.as_str() : def;
}
void take(const Value& v, std::int64_t& field, std::int64_t def) {
    field = v.is_int() ? v.as_int() : def;
}
void take(const Value& v, int& field, int def) {
    field = v.is_int() ? static_cast<int>(v.as_int()) : def;
}
// A whole number is accepted too: a stored 5 loads as 5.0 instead of falling back on the default.
void take(const Value& v, double& field, double def) {
    if (v.is_float()) field = v.as_float();
    else if (v.is_int()) field = static_cast<double>(v.as_int());
    else field = def;
}
// The default stands in only for a value that is no list. An empty list stays empty, and items
// that are not text are dropped: ["a", 3, "b"] loads as "a", "b".
void take(const Value& v, std::vector<std::string>& field, const std::vector<std::string>& def) {
    if (!v.is_list()) {
        field = def;
        return;
    }
    std::vector<std::string> out;
    for (const auto& item : v.as_list())
        if (item.is_str()) out.push_back(item.as_str());
    field = std::move(out);
}

// ["top", "day"] and ["top", none] are accepted; ["top"] and ["top", 5] give no value. The caller
// then picks the fallback: load_record takes the default, format_from leaves sp unset.
std::optional<SortPreference> sort_from(const Value& v) {
    if (v.is_str()) return SortPreference(v.as_str(), std::nullopt);  // a bare name becomes [name, none]
    if (v.is_list() && v.as_list().size() == 2 && v.as_list()[0].is_str()) {
        const Value& t = v.as_list()[1];
        if (t.is_none()) return SortPreference(v.as_list()[0].as_str(), std::nullopt);
        if (t.is_str()) return SortPreference(v.as_list()[0].as_str(), t.as_str());
    }
    return std::nullopt;
}

// A key that is absent or holds the wrong kind leaves its field unset, so one bad entry does not
// cost the others.
SubFormat format_from(const Value& v) {
    SubFormat f;
    if (const Value* x = v.find("pf"); x && x->is_str()) f.pf = x->as_str();
    if (const Value* x = v.find("cf"); x && x->is_str()) f.cf = x->as_str();
    if (const Value* x = v.find("cs"); x && x->is_str()) f.cs = x->as_str();
    if (const Value* x = v.find("ass"); x && x->is_bool()) f.ass = x->as_bool();
    if (const Value* x = v.find("sp")) {
        if (auto sp = sort_from(*x)) f.sp = *sp;
    }
    if (const Value* x = v.find("limit"); x && x->is_int()) f.limit = x->as_int();
    return f;
}

// Unset fields get no key at all, which format_from reads back as unset; an empty dict therefore
// stands for a format with nothing chosen.
Value format_value(const SubFormat& f) {
    pickle::Dict d;
    if (f.pf) d.emplace_back(Value("pf"), Value(*f.pf));
    if (f.cf) d.emplace_back(Value("cf"), Value(*f.cf));
    if (f.cs) d.emplace_back(Value("cs"), Value(*f.cs));
    if (f.ass) d.emplace_back(Value("ass"), Value(*f.ass));
    if (f.sp) d.emplace_back(Value("sp"), sort_value(f.sp->as_pair()));
    if (f.limit) d.emplace_back(Value("limit"), Value(*f.limit));
    return Value(std::move(d));
}

// These are the two bytes that open a zlib stream of default compression. A value with any other
// start is handled by read_token as the protected form.
bool is_zlib_form(const std::vector<std::uint8_t>& b) {
    return b.size() >= 2 && b[0] == 0x78 && b[1] == 0x9C;
}

std::string inflate_token(const std::vector<std::uint8_t>& in) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw AccountError("The stored token could not be read.");
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[4096];
    int rc;
    // Another round is needed while input is left or the buffer came back full, as more output may
    // be waiting. A stream cut short ends the loop without Z_STREAM_END, or fails in the next
    // round; either way it is reported as damaged.
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw AccountError("The stored token is damaged.");
        }
        out.append(buf, sizeof buf - zs.avail_out);
        // Caps the output at 1 MiB. The test follows each append of at most 4096 bytes, so the
        // string never grows more than one buffer past the cap.
        if (out.size() > (1u << 20)) {
            inflateEnd(&zs);
            throw AccountError("The stored token is damaged.");
        }
    } while (rc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) throw AccountError("The stored token is damaged.");
    return out;
}

}  // namespace

// The order of these calls is the file format: the nth value added is case n of load_record,
// counting from 0. A value inserted in the middle would shift all later ones into the wrong
// fields.
Value build_record(const wxg& g) {
    List r;
    r.reserve(32);
    // With no token the item is the integer 0, which load_record ignores because it is not bytes,
    // so refresh stays unset.
    r.emplace_back(g.refresh ? Value(pickle::Bytes{*g.refresh}) : Value(std::int64_t{0}));
    r.emplace_back(List{});
    r.emplace_back(g.mode);
    r.emplace_back(g.pack);
    r.push_back(text_list(g.homelist));
    r.emplace_back(g.dict);
    r.push_back(text_list(g.added));
    r.emplace_back(g.spc);
    r.emplace_back(g.postformat);
    r.emplace_back(g.always_show_sticky);
    r.push_back(sort_value(g.sort_preference));
    r.emplace_back(g.show_windows_notes);
    r.emplace_back(g.msp);
    r.emplace_back(g.limit);
    r.emplace_back(g.comment_format);
    r.emplace_back(g.greeting);
    r.emplace_back(g.volume);
    r.emplace_back(g.log_ok);
    r.emplace_back(g.log_asked);
    r.emplace_back(g.sml);
    r.push_back(text_list(g.livethreads));
    r.emplace_back(g.comment_sort);
    r.emplace_back(g.known_help);
    r.emplace_back(std::int64_t{g.streamorder});
    r.emplace_back(g.hasmore1);
    r.emplace_back(g.hasmore2);
    List viewed;
    for (const auto& [id, title] : g.viewed) viewed.emplace_back(List{Value(id), Value(title)});
    r.emplace_back(std::move(viewed));
    r.emplace_back(std::int64_t{g.speaksome});
    pickle::Dict dict;
    for (const auto& [name, f] : g.redditdict) dict.emplace_back(Value(name), format_value(f));
    r.emplace_back(std::move(dict));
    r.emplace_back(g.crawview);
    r.emplace_back(g.doomscroll);
    r.emplace_back(g.ctrldown);
    return Value(std::move(r));
}

// Fields past the end of a short record keep what g already held: a record of 20 items leaves
// livethreads and all later fields untouched. Pass a fresh wxg where defaults are wanted for them.
// Items after the 32nd are ignored.
void load_record(const Value& record, wxg& g) {
    g.refresh.reset();
    if (!record.is_list()) return;
    const List& r = record.as_list();
    const wxg d;  // the defaults, for items of the wrong kind
    for (std::size_t i = 0; i < r.size() && i < 32; ++i) {
        const Value& v = r[i];
        switch (i) {
        case 0:
            if (v.is_bytes()) g.refresh = v.as_bytes().data;
            break;
        // Taken as it stands, whatever its kind; build_record writes an empty list here, so the
        // contents do not survive a save.
        case 1: g.notifications = v; break;
        case 2: take(v, g.mode, d.mode); break;
        case 3: take(v, g.pack, d.pack); break;
        case 4: take(v, g.homelist, d.homelist); break;
        case 5: take(v, g.dict, d.dict); break;
        case 6: take(v, g.added, d.added); break;
        case 7: take(v, g.spc, d.spc); break;
        case 8: take(v, g.postformat, d.postformat); break;
        case 9: take(v, g.always_show_sticky, d.always_show_sticky); break;
        case 10:
            g.sort_preference = sort_from(v).value_or(d.sort_preference.as_pair());
            break;
        case 11: take(v, g.show_windows_notes, d.show_windows_notes); break;
        case 12: take(v, g.msp, d.msp); break;
        case 13: take(v, g.limit, d.limit); break;
        case 14: take(v, g.comment_format, d.comment_format); break;
        case 15: take(v, g.greeting, d.greeting); break;
        case 16: take(v, g.volume, d.volume); break;
        case 17: take(v, g.log_ok, d.log_ok); break;
        case 18: take(v, g.log_asked, d.log_asked); break;
        case 19: take(v, g.sml, d.sml); break;
        case 20: take(v, g.livethreads, {}); break;
        case 21: take(v, g.comment_sort, d.comment_sort); break;
        case 22: take(v, g.known_help, d.known_help); break;
        case 23: take(v, g.streamorder, d.streamorder); break;
        case 24: take(v, g.hasmore1, d.hasmore1); break;
        case 25: take(v, g.hasmore2, d.hasmore2); break;
        case 26: {
            // Cleared before the kind is checked, so a value that is no list leaves it empty.
            // Entries that are not a pair of texts are skipped singly.
            g.viewed.clear();
            if (!v.is_list()) break;
            for (const auto& p : v.as_list()) {
                if (p.is_list() && p.as_list().size() == 2 && p.as_list()[0].is_str() && p.as_list()[1].is_str())
                    g.viewed.emplace_back(p.as_list()[0].as_str(), p.as_list()[1].as_str());
            }
            break;
        }
        case 27: take(v, g.speaksome, d.speaksome); break;
        case 28: {
            // The old entries go first, since the loop below only adds or overwrites. Where a name
            // occurs twice, the later format wins.
            g.redditdict.clear();
            if (!v.is_dict()) break;
            for (const auto& [k, f] : v.as_dict())
                if (k.is_str() && f.is_dict()) g.redditdict[k.as_str()] = format_from(f);
            break;
        }
        case 29: take(v, g.crawview, d.crawview); break;
        case 30: take(v, g.doomscroll, d.doomscroll); break;
        case 31: take(v, g.ctrldown, d.ctrldown); break;
        }
    }
}

std::vector<std::uint8_t> protect_token(const std::string& token) {
    return platform::protect(std::vector<std::uint8_t>(token.begin(), token.end()));
}

// Changes g when it meets the zlib form, but writes no file: the converted token reaches the disk
// only when the caller saves the record.
std::string read_token(wxg& g) {
    if (!g.refresh || g.refresh->empty()) throw AccountError("This account holds no token.");
    if (is_zlib_form(*g.refresh)) {
        std::string token = inflate_token(*g.refresh);
        g.refresh = protect_token(token);
        return token;
    }
    try {
        std::vector<std::uint8_t> plain = platform::unprotect(*g.refresh);
        return std::string(plain.begin(), plain.end());
    } catch (const platform::ProtectError&) {
        throw AccountError("The stored token was protected for another user or computer.");
    }
}

Value read_account_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw AccountError("The account file could not be opened.");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) throw AccountError("The account file could not be read.");
    try {
        return pickle::loads(data);
    } catch (const pickle::Error& e) {
        // Pickle errors are passed on as AccountError, so callers such as store_new_account need
        // to catch just that type.
        throw AccountError(e.what());
    }
}

void write_account_file(const std::string& path, const Value& record) {
    // The record is encoded before any file is opened, so a failure here leaves the disk
    // untouched.
    std::vector<std::uint8_t> data = pickle::dumps(record);
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw AccountError(std::string("The account file could not be written: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked. Of 5000 bytes it might take 4096; the next round
        // then starts at offset 4096 with 904 left.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is kept first, because close and unlink may overwrite it before the message is
            // built.
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw AccountError(std::string("The account file could not be written: ") + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the new name
    // pointing at an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw AccountError(std::string("The account file could not be written: ") + std::strerror(err));
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old file in a single step.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw AccountError(std::string("The account file could not be written: ") + std::strerror(err));
    }
}

void store_new_account(const std::string& path, const std::vector<std::uint8_t>& protected_token) {
    wxg record_of;  // defaults
    std::error_code ec;
    if (fs::exists(path, ec)) {
        try {
            load_record(read_account_file(path), record_of);
        } catch (const AccountError&) {
            // An unreadable old file is replaced by a fresh record.
            record_of = wxg();
        }
    }
    // Set after loading, since load_record clears refresh and fills it with the old token from the
    // file.
    record_of.refresh = protected_token;
    write_account_file(path, build_record(record_of));
}

}  // namespace core
