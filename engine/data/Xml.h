#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string_view>

#include "engine/data/Result.h"

namespace engine {

// Parses UTF-8 XML text into a pugixml document, or says where and why it is malformed
// ("line 3, column 14: Start-end tags mismatch"). Whitespace-only text nodes are kept.
Result<std::unique_ptr<pugi::xml_document>> LoadXmlDocument(std::string_view text);

}  // namespace engine
