#include "engine/data/Xml.h"

#include <algorithm>
#include <string>

namespace engine {

Result<std::unique_ptr<pugi::xml_document>> LoadXmlDocument(std::string_view text) {
    auto doc = std::make_unique<pugi::xml_document>();
    // Text is kept as written: an entry of only spaces, or the space between two marked-up words, is text.
    pugi::xml_parse_result r = doc->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (r) {
        if (!doc->document_element())
            return Result<std::unique_ptr<pugi::xml_document>>::Failure("no root element");
        return Result<std::unique_ptr<pugi::xml_document>>(std::move(doc));
    }
    // pugixml reports a byte offset; people look for lines.
    std::size_t offset =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0)), text.size());
    std::string_view before = text.substr(0, offset);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t lineStart = before.rfind('\n');
    std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return Result<std::unique_ptr<pugi::xml_document>>::Failure(
        "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + r.description());
}

}  // namespace engine
