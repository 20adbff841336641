/*
 * Moves the remote configuration between stored text, an editable JSON document and a typed
 * record.
 */
#include "content/RemoteConfigKeys.h"

namespace Skyhop {

engine::Result<engine::json::Value> ReadRemoteConfigDocument(std::string_view text) {
    using R = engine::Result<engine::json::Value>;
    auto parsed = engine::json::Parse(text);
    if (!parsed) return R::Failure("not JSON: " + parsed.error());
    // Valid JSON such as [1] parses but stops here, because the keys need an object.
    if (!parsed.value().IsObject()) return R::Failure("not a JSON object");
    return std::move(parsed).value();
}

engine::Result<RemoteConfigDocument> ReadRemoteConfigRecord(const engine::json::Value& document) {
    // Goes through text because the typed reader parses a string.
    return engine::json::Read<RemoteConfigDocument>(engine::json::Write(document));
}

void SetActualPacksVersion(engine::json::Value& document, int version) {
    document.Set(RemoteConfigKeys::ActualPacksVersion, std::int64_t{version});
}

std::string WriteRemoteConfigDocument(const engine::json::Value& document) {
    return engine::json::Write(document, true) + "\n";
}

// Writes only the keys in JsonFields, so saving an edited document this way would drop its other
// keys.
std::string WriteRemoteConfigDocument(const RemoteConfigDocument& record) {
    return engine::json::ToJson(record, true) + "\n";
}

}  // namespace Skyhop
