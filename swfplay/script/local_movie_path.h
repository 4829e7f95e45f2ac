#pragma once
// Where a movie a script loads may come from: a file in the folder of the
// movie the user opened, or below it. Never a URL (no network, no other
// handlers), never a path that leaves that folder.

#include <optional>
#include <string>

namespace morva::swfplay::script {

// The file `url` names, resolved against `base` (the folder of the movie
// playing now) and kept inside `root` (the folder of the movie the user
// opened; `base` is inside it). nullopt, with the reason in `why`, for URLs
// with a scheme, paths leaving `root` (through ".." or a link), control
// characters, or no folder to load from.
std::optional<std::string> ResolveLocalMovie(const std::string& root, const std::string& base, const std::string& url,
                                             std::string* why);

}  // namespace morva::swfplay::script
