#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::media {

// How one kind of numbered file is named: "<prefix>NNNN.<extension>", the
// last number used kept as decimal text in `counterFile` beside them.
struct NumberedKind {
  const char* prefix;
  const char* extension;
  const char* counterFile;
};

inline constexpr NumberedKind kPhotoFiles{"IMG", "JPG", "photoCfg.cfg"};
inline constexpr NumberedKind kMovieFiles{"movie_", "MOV", "movieCfg.cfg"};

// The name of file `number` (0-9999), e.g. IMG0042.JPG.
std::string numberedFileName(const NumberedKind& kind, int number);

// Claims the next numbered file in `folder` (created when missing): the
// number after the counter's (0 when there is no counter, after 9999 and
// after text that is no number, 1), stepping on past every name that is
// taken, so an existing file is never replaced. The counter is written
// back before the path is returned. Absent, with `why`, when the folder or
// the counter cannot be written or all 10000 names are taken.
std::optional<std::filesystem::path> claimNumberedFile(const std::filesystem::path& folder,
                                                       const NumberedKind& kind, std::string& why);

// `folder`/`stem` + `extension` when no such file exists, else the first
// free "`stem`_N`extension`" (N from 1).
std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& stem,
                                   const std::string& extension);

// Moves `from` to `to` unless something exists at `to` (then nothing moves
// and the result is false).
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvane::media
