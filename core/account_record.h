// The account record: the 32-item list an account file holds, its
// loading into g, the refresh token's protected form, and the file itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pickle.h"

namespace core {

struct wxg;

// A failure to read, write or decode an account file or its token.
struct AccountError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The Reddit user name with \ / * ? : " < > | removed; nothing else changes.
std::string sanitize_account_name(const std::string& user_name);

// data folder + "/" + name + ".dat"
std::string account_file_path(const std::string& folder, const std::string& name);

// The 32-item record built from the current values of g (item 0 the
// stored token form, item 1 an empty list).
pickle::Value build_record(const wxg& g);

// The loading rule: refresh is cleared first; items are copied in order
// until the record runs out; a bare text in item 10 becomes [text, none].
// An item of the wrong kind gives its field the default rather than a
// value that would break a later reader.
void load_record(const pickle::Value& record, wxg& g);

// The protected form of a token, the only form we write.
std::vector<std::uint8_t> protect_token(const std::string& token);

// Reads the refresh token back from g.refresh, either form. An older
// zlib-form value is replaced in g by its protected form. Throws
// AccountError when there is no token or it cannot be read back.
std::string read_token(wxg& g);

// Reads the one object an account file holds. Throws AccountError.
pickle::Value read_account_file(const std::string& path);

// Writes the record to a temporary file beside the account file and renames
// it over the old one, so a failure part-way leaves the old file whole.
// Throws AccountError.
void write_account_file(const std::string& path, const pickle::Value& record);

// Writes the account file of a newly authorised account. When the account
// already has a file, its own settings are kept and only the token is
// replaced; otherwise the record starts from the defaults, not from values
// another account left in memory.
void store_new_account(const std::string& path, const std::vector<std::uint8_t>& protected_token);

}  // namespace core
