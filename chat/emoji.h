// The Snoo emoji the chat service knows, by spoken name and code. An emoji
// travels to and from the service as its code in lower case.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace chat {

struct SnooEmoji {
    std::string_view name;
    std::string_view code;
};

inline constexpr std::array<SnooEmoji, 40> kSnooEmoji{{
    {"cake", "CAKE"},
    {"cat blep", "CAT_BLEP"},
    {"doge", "DOGE"},
    {"downvote", "DOWNVOTE"},
    {"give upvote pride", "GIVE_UPVOTE_PRIDE"},
    {"hamster", "HAMSTER"},
    {"heart eyes pride", "HEART_EYES_PRIDE"},
    {"illuminati", "ILLUMINATI"},
    {"kappa", "KAPPA"},
    {"karma", "KARMA"},
    {"orly", "ORLY"},
    {"party parrot", "PARTYPARROT"},
    {"pupper", "PUPPER"},
    {"reddit gold", "REDDITGOLD"},
    {"sloth", "SLOTH"},
    {"Snoo", "SNOO"},
    {"angry", "SNOO_ANGRY"},
    {"cry", "SNOO_CRY"},
    {"deal with it", "SNOO_DEALWITHIT"},
    {"disapproval", "SNOO_DISAPPROVAL"},
    {"facepalm", "SNOO_FACEPALM"},
    {"feels bad man", "SNOO_FEELSBADMAN"},
    {"feels good man", "SNOO_FEELSGOODMAN"},
    {"heart eyes", "SNOO_HEARTEYES"},
    {"hug", "SNOO_HUG"},
    {"joy", "SNOO_JOY"},
    {"put back", "SNOO_PUTBACK"},
    {"sad", "SNOO_SAD"},
    {"scream", "SNOO_SCREAM"},
    {"shrug", "SNOO_SHRUG"},
    {"simple smile", "SNOO_SIMPLE_SMILE"},
    {"smile", "SNOO_SMILE"},
    {"surprised", "SNOO_SURPRISED"},
    {"table flip", "SNOO_TABLEFLIP"},
    {"thoughtful", "SNOO_THOUGHTFUL"},
    {"tongue", "SNOO_TONGUE"},
    {"troll face", "SNOO_TROLLFACE"},
    {"wink", "SNOO_WINK"},
    {"upvote", "UPVOTE"},
    {"upvote pride", "UPVOTE_PRIDE"},
}};

// The key sent for a code ("SNOO_ANGRY" -> "snoo_angry"); nothing when the
// code is not one of the table's (compared without regard to case).
std::optional<std::string> emoji_key(std::string_view code);

}  // namespace chat
