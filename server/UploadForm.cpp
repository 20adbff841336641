// The upload form's checks: UTF-8, lengths in characters, names that show nothing, control characters in
// a nick, the level file name. Easy to get wrong: blank means no visible code point at all, so no-break,
// zero-width and other invisible spaces count as blank, not only ASCII spaces.
#include "server/UploadForm.h"

#include "content/PackArchive.h"
#include "server/TextUtils.h"
#include "server/UploadSolver.h"

namespace Skyhop::Server {

namespace {

// True when no code point of s shows: spaces of every width, control characters (NUL too), zero-width
// and other invisible marks. s is well-formed UTF-8 by then.
bool IsBlank(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1f) : length == 3 ? (c & 0x0f) : (c & 0x07);
        for (int k = 1; k < length && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += static_cast<std::size_t>(length);
        const bool invisible = cp <= 0x20 || (cp >= 0x7f && cp <= 0xa0) || cp == 0xad || cp == 0x34f ||
                               cp == 0x115f || cp == 0x1160 || cp == 0x1680 || cp == 0x180e ||
                               (cp >= 0x2000 && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202f) ||
                               (cp >= 0x205f && cp <= 0x206f) || cp == 0x2800 || cp == 0x3000 || cp == 0x3164 ||
                               cp == 0xfeff || cp == 0xffa0 || (cp >= 0xfe00 && cp <= 0xfe0f) ||
                               (cp >= 0xe0000 && cp <= 0xe0fff);
        if (!invisible) return false;
    }
    return true;
}

// A folder name is only a label here, but one that looks like a path is refused all the same.
bool IsFolderName(const std::string& s) {
    // Two dots in a row are refused anywhere: "a..b" fails, "a.b" passes.
    if (s.empty() || s.size() > 64 || s == "." || s == ".." || s.find("..") != std::string::npos) return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> TextFieldProblem(const std::string& name, const std::string& value, bool mayBeEmpty) {
    if (!IsValidUtf8(value)) return "\"" + name + "\" is not valid UTF-8";
    if (Utf8Length(value) > MaxTextCharacters)
        return "\"" + name + "\" is longer than " + std::to_string(MaxTextCharacters) + " characters";
    if (!mayBeEmpty && IsBlank(value)) return "\"" + name + "\" is empty";
    return std::nullopt;
}

std::optional<std::string> NickNameProblem(const std::string& name, const std::string& nick) {
    if (auto problem = TextFieldProblem(name, nick, false)) return problem;
    // C0, DEL and the C1 range (U+0080..U+009F, two bytes starting 0xC2 in UTF-8).
    for (std::size_t i = 0; i < nick.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(nick[i]);
        const bool c1 = c == 0xc2 && i + 1 < nick.size() && static_cast<unsigned char>(nick[i + 1]) < 0xa0;
        if (c < 0x20 || c == 0x7f || c1) return "\"" + name + "\" holds a control character";
    }
    return std::nullopt;
}

bool IsLevelFileName(const std::string& name) {
    // 32 digits and the 4 characters of ".map" make 36. Testing the size first keeps compare from
    // throwing on a name shorter than 32.
    if (name.size() != 36 || name.compare(32, 4, ".map") != 0) return false;
    for (std::size_t i = 0; i < 32; ++i) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::optional<UploadRefusal> CheckUpload(const UploadForm& form) {
    struct Text {
        const char* name;
        const std::optional<std::string>& value;
        bool mayBeEmpty;
    };
    using namespace Content::UploadFields;
    const Text texts[] = {{FileName, form.fileName, false},   {NickName, form.nickName, false},
                          {LevelName, form.levelName, false}, {Description, form.description, true},
                          {Folder, form.folder, false}};
    if (!form.map) return UploadRefusal{400, "missing field \"map\" (the map file part)"};
    for (const Text& t : texts)
        if (!t.value) return UploadRefusal{400, std::string("missing field \"") + t.name + "\""};
    for (const Text& t : texts) {
        const bool nick = std::string_view(t.name) == NickName;
        if (auto problem = nick ? NickNameProblem(t.name, *t.value) : TextFieldProblem(t.name, *t.value, t.mayBeEmpty))
            return UploadRefusal{400, *problem};
    }
    if (!IsLevelFileName(*form.fileName))
        return UploadRefusal{400, "\"fileName\" must be 32 lowercase hex digits and \".map\""};
    if (form.mapFileName && !form.mapFileName->empty() && *form.mapFileName != *form.fileName)
        return UploadRefusal{400, "the map part's filename differs from \"fileName\""};
    if (!IsFolderName(*form.folder))
        return UploadRefusal{400, "\"folder\" must be 1 to 64 of letters, digits, '-', '_' and '.'"};
    if (form.map->size() > MaxMapBytes) return UploadRefusal{413, "the map is larger than 4 MiB"};
    if (form.map->empty()) return UploadRefusal{400, "the map is empty"};
    std::string why;
    if (!Content::IsLevelMap(*form.map, &why)) return UploadRefusal{422, "the map is not a level map: " + why};
    // The only verdict that refuses: without a finish nobody can pass the level, however it is built.
    if (auto finishless = FinishlessMapReason(*form.map)) return UploadRefusal{422, *finishless};
    return std::nullopt;
}

NewUpload ToNewUpload(const UploadForm& form, std::string address) {
    NewUpload u;
    // value_or covers fields that were not sent; after a passed check all of these are present.
    u.map = form.map.value_or("");
    u.fileName = form.fileName.value_or("");
    u.nickName = form.nickName.value_or("");
    u.levelName = form.levelName.value_or("");
    u.description = form.description.value_or("");
    u.folder = form.folder.value_or("");
    u.address = std::move(address);
    return u;
}

}  // namespace Skyhop::Server
