#pragma once

#include <cstddef>

// The level upload form (multipart/form-data to LevelUploadUrl): the game's upload sends it, the content
// server checks it.

namespace Skyhop::Content {

// The form's part names. The map travels as a file part whose filename is the level file name.
namespace UploadFields {
inline constexpr const char* Map = "map";
inline constexpr const char* FileName = "fileName";
inline constexpr const char* NickName = "nickName";
inline constexpr const char* LevelName = "levelName";
inline constexpr const char* Description = "description";
inline constexpr const char* Folder = "folder";
}  // namespace UploadFields

inline constexpr std::size_t MaxMapBytes = 4 * 1024 * 1024;
// The most code points in a text field.
inline constexpr std::size_t MaxTextCharacters = 200;
// Room for the text fields and the multipart framing around the largest map.
inline constexpr std::size_t MaxUploadBodyBytes = MaxMapBytes + 64 * 1024;

}  // namespace Skyhop::Content
