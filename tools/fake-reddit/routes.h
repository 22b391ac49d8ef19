// The API routes of one area of the fake Reddit, each area in its own file
// (routes_<area>.cpp) so areas grow apart. Every route is an API route: the
// bearer token is checked before it runs and rate-limit headers are added.
#pragma once

#include <functional>
#include <string>

#include "tools/fake-reddit/fixture.h"

namespace fake_reddit {

class World;

struct Routes {
    World& world;
    std::string me;  // the signed-in user's name
    std::function<void(const std::string& method, const std::string& path,
                       std::function<Response(const Request&)> fn)>
        api;
    // A route outside the API (the maker's services, pictures and pages of
    // other sites): no token is asked for.
    std::function<void(const std::string& method, const std::string& path,
                       std::function<Response(const Request&)> fn)>
        plain = {};
    std::string base_url = {};  // where this server answers, "http://127.0.0.1:PORT"
};

void install_routes_comments(Routes& r);  // comment interaction: reports, deletes, refresh
void install_routes_media(Routes& r);  // media and text recognition
void install_routes_prefs(Routes& r);  // web preferences and per-subreddit options
void install_routes_compose(Routes& r);  // editors: comments, messages, redditor search
void install_routes_people(Routes& r);  // subreddit and redditor lookups, profiles, friends
void install_routes_search(Routes& r);  // search dialog and list side screens
void install_routes_actions(Routes& r);  // post and comment menus: hide, save, mod toggles, awards, flair
void install_routes_postcompose(Routes& r);  // new posts, drafts, media uploads, crossposts
void install_routes_inbox(Routes& r);  // inbox, messages and their options
void install_routes_sublist(Routes& r);  // subreddit list screen, description, subscriptions
void install_routes_modpanel(Routes& r);  // moderation panel: categories, modmail, reports, bans, settings
void install_routes_modtools(Routes& r);  // moderation tools: removal reasons, notes, bans, flair templates, collections, rules
void install_routes_wiki(Routes& r);  // wiki pages, revisions, editors

}  // namespace fake_reddit
