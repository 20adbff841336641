// Reads the pack catalogue item by item and writes one item in place. Easy to get wrong: one bad item
// costs only itself (left out with a warning), and an id that is no valid content id never becomes a
// folder name.
#include "content/Catalogue.h"

#include "content/PackArchive.h"
#include "engine/core/Log.h"

namespace Skyhop {

namespace {
// The catalogue's items as they come: each item judged on its own, so one bad item costs only itself.
struct LenientItems {
    std::vector<PackInfo> items;
    std::vector<std::string> refused;  // why each left-out item was refused
};
}  // namespace

}  // namespace Skyhop

namespace engine::json {
// Reads an array of pack records item by item: an item that is no pack record is noted and passed over.
template <>
struct Codec<Skyhop::LenientItems> {
    static void Write(Writer& w, const Skyhop::LenientItems& v) {
        Codec<std::vector<Skyhop::PackInfo>>::Write(w, v.items);
    }
    static bool Read(Node n, Skyhop::LenientItems& v, ReadState& st) {
        if (n.GetKind() != Kind::Array) return st.FailType("an array", n.GetKind());
        v = {};
        return n.ForEachItem([&](std::size_t index, Node item) {
            ReadState own;
            Skyhop::PackInfo pack{};
            if (Codec<Skyhop::PackInfo>::Read(item, pack, own))
                v.items.push_back(std::move(pack));
            else
                v.refused.push_back("item " + std::to_string(index) + " (" + own.Message() + ")");
            return true;
        });
    }
};
}  // namespace engine::json

namespace Skyhop {

void WriteCatalogueItem(const PackInfo& pack, engine::json::Value& item) {
    engine::Result<engine::json::Value> fields = engine::json::Parse(engine::json::ToJson(pack));
    if (!item.IsObject()) item = engine::json::Value::MakeObject();
    for (auto& [key, value] : fields.value().Members()) item.Set(key, std::move(value));
}

engine::Result<engine::json::Value> ReadCatalogueDocument(std::string_view text) {
    using R = engine::Result<engine::json::Value>;
    auto parsed = engine::json::Parse(text);
    if (!parsed) return R::Failure("not JSON: " + parsed.error());
    engine::json::Value document = std::move(parsed).value();
    if (!document.IsObject()) return R::Failure("not a JSON object");
    engine::json::Value& items = document[CatalogueKeys::Items];
    if (items.IsNull()) items = engine::json::Value::MakeArray();
    if (!items.IsArray()) return R::Failure(std::string("\"") + CatalogueKeys::Items + "\" is not an array");
    return document;
}

engine::json::Value* FindCatalogueItem(engine::json::Value& document, std::string_view id) {
    engine::json::Value* items = document.Find(CatalogueKeys::Items);
    if (!items || !items->IsArray()) return nullptr;
    for (engine::json::Value& item : items->Items()) {
        const engine::json::Value* itemId = item.Find(CatalogueKeys::Id);
        if (itemId && itemId->IsString() && itemId->AsString() == id) return &item;
    }
    return nullptr;
}

engine::Result<PackInfo> ReadCatalogueItem(const engine::json::Value& item) {
    return engine::json::Read<PackInfo>(engine::json::Write(item));
}

void PutCatalogueItem(engine::json::Value& document, const PackInfo& pack) {
    if (engine::json::Value* item = FindCatalogueItem(document, pack.id)) {
        WriteCatalogueItem(pack, *item);
        return;
    }
    engine::json::Value item = engine::json::Value::MakeObject();
    WriteCatalogueItem(pack, item);
    engine::json::Value& items = document[CatalogueKeys::Items];
    if (!items.IsArray()) items = engine::json::Value::MakeArray();
    items.Push(std::move(item));
}

std::string WriteCatalogueDocument(const engine::json::Value& document) {
    return engine::json::Write(document, true) + "\n";
}

bool SameHex(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

namespace {

struct LenientCatalogue {
    LenientItems Items;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field(CatalogueKeys::Items, &LenientCatalogue::Items));
    }
};
}  // namespace

engine::Result<PacksWrapper> ParsePacksWrapper(std::string_view text) {
    engine::Result<LenientCatalogue> parsed = engine::json::Read<LenientCatalogue>(text);
    if (!parsed) return engine::Result<PacksWrapper>::Failure(parsed.error());
    LenientCatalogue catalogue = std::move(parsed).value();
    for (const std::string& why : catalogue.Items.refused)
        engine::Log::Warning("pack catalogue: " + Content::Printable(why, 200) + " is refused");
    PacksWrapper wrapper;
    wrapper.Items = std::move(catalogue.Items.items);
    std::erase_if(wrapper.Items, [](const PackInfo& pack) {
        if (Content::IsValidId(pack.id)) return false;
        engine::Log::Warning("pack catalogue: an item with the id \"" + Content::Printable(pack.id) +
                             "\" is refused (ids are 1 to 64 of - _ 0-9 A-Z a-z)");
        return true;
    });
    return engine::Result<PacksWrapper>(std::move(wrapper));
}

}  // namespace Skyhop
