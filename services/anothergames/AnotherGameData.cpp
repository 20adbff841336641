/*
 * Reads the list of other games from a JSON resource and gives every entry a logo sprite, either a
 * picture or a badge painted pixel by pixel. Load fetches the text, parses it and passes the
 * entries through ToData in file order. A missing or unreadable list gives an empty result, while
 * a logo that fails costs only that logo, since ToData then calls PaintGameBadge.
 */
#include "services/anothergames/AnotherGameData.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/render/Texture2D.h"

namespace Skyhop {

namespace {

using engine::Color;
using engine::Vector2;

// Factors above 1 lighten and the clamp stops overflow: 0.9 * 1.25 = 1.125 becomes 1. Alpha is
// always 1, so a caller that needs another sets it afterwards.
Color Shade(Color c, float f) {
    return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f), std::clamp(c.b * f, 0.0f, 1.0f),
            1};
}

// The signed area of the parallelogram of a and b; zero when they are parallel.
float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// (u, v) of p in the parallelogram origin + u * a + v * b; inside when both are in [0, 1).
Vector2 FaceCoords(Vector2 p, Vector2 origin, Vector2 a, Vector2 b) {
    // Solves d = u * a + v * b by Cramer's rule, so a and b must not be parallel. With a = (2, 0),
    // b = (0, 4) and d = (1, 1), det is 8, u = 4 / 8 = 0.5 and v = 2 / 8 = 0.25.
    const Vector2 d{p.x - origin.x, p.y - origin.y};
    const float det = Cross(a, b);
    return {Cross(d, b) / det, Cross(a, d) / det};
}

// The upper bound is exclusive, which keeps the cell numbers in Speckle within 0..3.
bool Inside(Vector2 uv) {
    return uv.x >= 0 && uv.x < 1 && uv.y >= 0 && uv.y < 1;
}

// A little per-cell flicker so the faces read as blocks, not flat paint.
float Speckle(Vector2 uv, int face) {
    // Each face is cut into 4 by 4 cells, and the hash of cell and face picks one of 13 factors
    // from 0.94 to 1.06. Nothing here is random, so a badge comes out the same each time.
    const int cu = int(uv.x * 4), cv = int(uv.y * 4);
    const unsigned h = unsigned(cu * 73856093) ^ unsigned(cv * 19349663) ^ unsigned(face * 83492791);
    return 0.94f + float(h % 13u) / 100.0f;
}

}  // namespace

engine::Result<AnotherGamesSettings> AnotherGamesSettings::Parse(std::string_view json) {
    return engine::json::Read<AnotherGamesSettings>(json);
}

std::vector<AnotherGameData> AnotherGamesSettings::Load() {
    std::vector<AnotherGameData> games;
    std::optional<std::string> text = engine::Resources::LoadText(ResourcePath);
    if (!text) {
        engine::Log::Error(std::string("Other games: resource ") + ResourcePath +
                           " not found; the list is empty");
        return games;
    }
    engine::Result<AnotherGamesSettings> parsed = Parse(*text);
    if (!parsed) {
        engine::Log::Error(std::string("Other games: ") + ResourcePath + ": " + parsed.error());
        return games;
    }
    for (const AnotherGameSetting& setting : parsed.value().Games) games.push_back(ToData(setting));
    return games;
}

AnotherGameData AnotherGamesSettings::ToData(const AnotherGameSetting& setting) {
    AnotherGameData data{setting.GameName, nullptr, setting.AndroidPackage, setting.IosAppId};
    // An entry without a picture path goes straight to the badge, with no warning.
    if (!setting.GameLogo.empty()) {
        if (auto bytes = engine::Resources::LoadBytes(setting.GameLogo, "png")) {
            auto texture = std::make_shared<engine::Texture2D>();
            if (texture->LoadImage(*bytes))
                data.GameLogo = engine::Sprite::Create(
                    texture, {0, 0, float(texture->width()), float(texture->height())}, {0.5f, 0.5f});
        }
        // Reached with no logo both when the resource is missing and when its bytes don't decode.
        if (!data.GameLogo)
            engine::Log::Warning("Other games: no logo picture " + setting.GameLogo + " for " +
                                 setting.GameName + "; painting a badge");
    }
    if (!data.GameLogo) data.GameLogo = PaintGameBadge(setting.LogoColor);
    return data;
}

std::shared_ptr<engine::Sprite> PaintGameBadge(const std::vector<float>& rgb, int size) {
    // Zero, negative and huge sizes are pulled into 16..1024 before the texture is made.
    size = std::clamp(size, 16, 1024);
    auto channel = [&](std::size_t i) { return i < rgb.size() ? std::clamp(rgb[i], 0.0f, 1.0f) : 0.5f; };
    const Color base{channel(0), channel(1), channel(2), 1};
    const Color tileTop = Shade(base, 0.55f), tileBottom = Shade(base, 0.32f);
    const Color top = Shade(base, 1.25f), left = base, right = Shade(base, 0.72f);

    const float s = float(size);
    const float corner = s * 0.2f;
    // The block: an isometric cube centred on the tile, edge e on screen.
    const float e = s * 0.34f;
    // c is the corner where the three visible faces meet, and y grows upwards. The block reaches
    // from c.y - e = 0.12 s to c.y + e = 0.80 s; 0.866 is the cosine of 30 degrees, which gives
    // the isometric slant.
    const Vector2 c{s * 0.5f, s * 0.46f};
    const float hx = e * 0.866f;
    const Vector2 up{0, e}, toRight{hx, e * 0.5f}, toLeft{-hx, e * 0.5f};

    auto texture = std::make_shared<engine::Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Vector2 p{float(x) + 0.5f, float(y) + 0.5f};
            // Rounded tile with soft edges.
            const float qx = std::max(std::abs(p.x - s * 0.5f) - (s * 0.5f - corner), 0.0f);
            const float qy = std::max(std::abs(p.y - s * 0.5f) - (s * 0.5f - corner), 0.0f);
            // qx and qy measure how far p lies beyond the inner square on which the corner arcs
            // are centred, so this is the distance past the rounded edge, negative inside. At size
            // 128 the corner pixel has qx = qy = 25.1, a length of 35.5 and 9.9 outside, so it is
            // skipped; a pixel halfway along an edge gets -0.5 and full coverage.
            const float outside = std::sqrt(qx * qx + qy * qy) - corner;
            const float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            const float g = p.y / s;
            Color pixel{tileBottom.r + (tileTop.r - tileBottom.r) * g,
                        tileBottom.g + (tileTop.g - tileBottom.g) * g,
                        tileBottom.b + (tileTop.b - tileBottom.b) * g, coverage};
            // Top face: from the cube's centre point up-left and up-right.
            if (Vector2 uv = FaceCoords(p, c, toRight, toLeft); Inside(uv)) {
                pixel = Shade(top, Speckle(uv, 0));
            } else if (Vector2 uvl = FaceCoords(p, {c.x, c.y - e}, toLeft, up); Inside(uvl)) {
                // Both side faces start from the block's lowest point, e below c, and rise by up
                // to meet the top face.
                pixel = Shade(left, Speckle(uvl, 1));
            } else if (Vector2 uvr = FaceCoords(p, {c.x, c.y - e}, toRight, up); Inside(uvr)) {
                pixel = Shade(right, Speckle(uvr, 2));
            }
            // Shade set alpha to 1 on the block's pixels, so the tile's coverage is put back.
            pixel.a = coverage;
            texture->SetPixel(x, y, pixel);
        }
    }
    texture->Apply();
    return engine::Sprite::Create(texture, {0, 0, s, s}, {0.5f, 0.5f});
}

}  // namespace Skyhop
