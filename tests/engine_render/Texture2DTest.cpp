/*
 * Exercises Texture2D's pixel access, version counter and PNG and JPEG codecs, then ScaleTexture
 * and its row-by-row form. Pattern supplies pictures in which a misplaced pixel shows, and
 * LogCapture gathers the errors logged while it is in scope, so tests create it just before the
 * calls they expect to fail. A refused load, resize or SetPixels must leave the texture as it was
 * and log an error.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Collects error lines so a test can tell a refused file from a silent one.
class LogCapture {
public:
    LogCapture() {
        // The listener holds this object's address, so it has to be removed before the object goes
        // away, and a LogCapture must not be copied or moved.
        mToken = Log::AddListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
    }
    ~LogCapture() { Log::RemoveListener(mToken); }
    std::vector<std::string> errors;

private:
    // Handle from AddListener, kept so the destructor removes this listener and no other.
    int mToken;
};

// Every pixel different, alpha included, so a swapped row, column or channel shows.
Texture2D Pattern(int w, int h) {
    Texture2D t(w, h);
    // Pixel (2, 1) becomes {83, 57, 55, 214}. The casts wrap at 256: green is 207 at y = 4 and 1
    // at y = 5, still unlike the other rows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(x, y,
                       Color32{std::uint8_t(x * 40 + 3), std::uint8_t(y * 50 + 7),
                               std::uint8_t((x * 13 + y * 29) & 0xFF), std::uint8_t(255 - x * 20 - y)});
    return t;
}

TEST(Texture2DPixels, WrapModeDecidesOutsideReads) {
    Texture2D t = Pattern(3, 2);
    t.wrapMode = TextureWrapMode::Repeat;
    EXPECT_EQ(t.GetPixel32(3, 0), t.GetPixel32(0, 0));
    // Negative coordinates wrap to the far side: -1 becomes 2 across a width of 3 and 1 across a
    // height of 2. A plain % would leave -1.
    EXPECT_EQ(t.GetPixel32(-1, -1), t.GetPixel32(2, 1));
    t.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(t.GetPixel32(7, 0), t.GetPixel32(2, 0));
    EXPECT_EQ(t.GetPixel32(-4, 9), t.GetPixel32(0, 1));
}

TEST(Texture2DPixels, WritesOutsideOrOfWrongCountAreRefused) {
    Texture2D t(2, 2, Color32{1, 2, 3, 4});
    t.SetPixel(2, 0, Color32{9, 9, 9, 9});
    t.SetPixel(0, -1, Color::red());
    for (Color32 p : t.GetPixels32()) EXPECT_EQ(p, (Color32{1, 2, 3, 4}));

    LogCapture log;
    // One colour short of the four pixels; the whole call must fail rather than fill the first
    // three.
    std::vector<Color> three(3, Color::red());
    EXPECT_FALSE(t.SetPixels(three));
    EXPECT_EQ(t.GetPixel32(0, 0), (Color32{1, 2, 3, 4}));
    EXPECT_FALSE(log.errors.empty());

    std::vector<Color> four{Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(2.0f, -1.0f, 0.5f, 0.0f)};
    EXPECT_TRUE(t.SetPixels(four));
    // Colours run along x first, then y, so index 1 is pixel (1, 0) and index 3 is pixel (1, 1).
    EXPECT_EQ(t.GetPixel32(1, 0), (Color32{0, 255, 0, 255}));
    // 2.0 clamps to 255, -1.0 to 0, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{255, 0, 128, 0}));  // clamped and rounded
}

TEST(Texture2DPixels, ReinitializeAndApplyBumpTheVersion) {
    Texture2D t(2, 2);
    auto v0 = t.version();
    t.SetPixel(0, 0, Color::red());
    EXPECT_EQ(t.version(), v0);  // edits wait for Apply, like an upload would
    t.Apply();
    EXPECT_GT(t.version(), v0);
    auto v1 = t.version();
    EXPECT_TRUE(t.Reinitialize(5, 1));
    EXPECT_EQ(t.width(), 5);
    EXPECT_EQ(t.height(), 1);
    EXPECT_EQ(t.GetPixels32().size(), 5u);
    // Unlike SetPixel, a resize raises the version without a call to Apply.
    EXPECT_GT(t.version(), v1);
    LogCapture log;
    EXPECT_FALSE(t.Reinitialize(-1, 4));
    EXPECT_FALSE(t.Reinitialize(Texture2D::MaxSize + 1, 1));
    EXPECT_EQ(t.width(), 5);
    // One error for each refused size.
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(Texture2DCodecs, PngRoundTripKeepsEveryPixel) {
    Texture2D src = Pattern(5, 3);
    std::vector<std::uint8_t> png = src.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    // Starts at another size, so LoadImage has to take the dimensions from the file.
    Texture2D back(2, 2);
    auto v = back.version();
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 5);
    EXPECT_EQ(back.height(), 3);
    EXPECT_EQ(back.GetPixels32(), src.GetPixels32());
    EXPECT_GT(back.version(), v);
}

TEST(Texture2DCodecs, JpegAtQuality90StaysClose) {
    // Smooth gradients: what a screenshot of sky and blocks mostly is.
    Texture2D src(32, 24);
    // Red runs from 40 to 195 and green from 200 down to 62, so nothing wraps and no hard edge
    // adds to the JPEG loss.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            src.SetPixel(x, y, Color32{std::uint8_t(40 + x * 5), std::uint8_t(200 - y * 6), 120, 255});
    std::vector<std::uint8_t> jpg = src.EncodeToJPG(90);
    ASSERT_GT(jpg.size(), 3u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(jpg));
    ASSERT_EQ(back.width(), 32);
    ASSERT_EQ(back.height(), 24);
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            Color32 a = src.GetPixel32(x, y), b = back.GetPixel32(x, y);
            // The channels promote to int before subtracting, so a difference may be negative
            // until abs. Alpha is checked apart because JPEG stores none and the loader must fill
            // in 255.
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_EQ(b.a, 255);
        }
    EXPECT_LE(worst, 6);
}

// The files must hold the picture upright: their first row is the texture's top row (y = height - 1).
TEST(Texture2DCodecs, FilesStoreTheTopRowFirst) {
    Texture2D src(4, 4, Color32{0, 0, 255, 255});
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 3, Color32{255, 0, 0, 255});  // top row red

    // Read back with libpng directly: a flip in both the encoder and LoadImage would cancel out in
    // a round trip.
    std::vector<std::uint8_t> png = src.EncodeToPNG();
    png_image image;
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(rgba[0], 255);  // first stored pixel is red
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[rgba.size() - 4], 0);  // last stored pixel is blue
    EXPECT_EQ(rgba[rgba.size() - 2], 255);

    std::vector<std::uint8_t> jpg = src.EncodeToJPG(100);
    tjhandle tj = tjInitDecompress();
    std::vector<std::uint8_t> rgb(4 * 4 * 3);
    // Pitch 0 means tightly packed rows, and without flags the first row written is the top one.
    ASSERT_EQ(tjDecompress2(tj, jpg.data(), jpg.size(), rgb.data(), 4, 0, 4, TJPF_RGB, 0), 0);
    tjDestroy(tj);
    // Wide limits, since even quality 100 is lossy.
    EXPECT_GT(rgb[0], 200);
    EXPECT_LT(rgb[2], 60);
    EXPECT_LT(rgb[rgb.size() - 3], 60);
    EXPECT_GT(rgb[rgb.size() - 1], 200);
}

TEST(Texture2DCodecs, BrokenFilesAreRefusedAndLogged) {
    Texture2D good = Pattern(6, 6);
    std::vector<std::uint8_t> png = good.EncodeToPNG(), jpg = good.EncodeToJPG(80);
    auto cut = [](std::vector<std::uint8_t> v, std::size_t keep) {
        // The min keeps resize from growing the data with zeros.
        v.resize(std::min(keep, v.size()));
        return v;
    };
    // Keeps the bytes before from and overwrites the rest. With 16, a PNG still has its 8-byte
    // signature and the first chunk's length and type, so the failure comes after the format is
    // recognised.
    auto corrupt = [](std::vector<std::uint8_t> v, std::size_t from) {
        for (std::size_t i = from; i < v.size(); ++i) v[i] = std::uint8_t(i * 31 + 7);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", cut(png, 8)},
        {"png cut in the data", cut(png, png.size() / 2)},
        {"png with scrambled chunks", corrupt(png, 16)},
        {"jpeg magic only", cut(jpg, 3)},
        {"jpeg cut in the data", cut(jpg, jpg.size() / 2)},
        {"jpeg with scrambled body", corrupt(jpg, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so an earlier case's error cannot satisfy the check below.
        LogCapture log;
        Texture2D t(2, 2, Color32{7, 7, 7, 7});
        auto v = t.version();
        EXPECT_FALSE(t.LoadImage(c.bytes));
        EXPECT_EQ(t.width(), 2);
        EXPECT_EQ(t.height(), 2);
        // An unchanged version shows that a failed load does not announce new content.
        EXPECT_EQ(t.version(), v);
        EXPECT_EQ(t.GetPixel32(1, 1), (Color32{7, 7, 7, 7}));
        EXPECT_FALSE(log.errors.empty());
    }
}

TEST(Texture2DCodecs, EmptyTextureEncodesToNothing) {
    LogCapture log;
    Texture2D empty;
    EXPECT_TRUE(empty.EncodeToPNG().empty());
    EXPECT_TRUE(empty.EncodeToJPG(90).empty());
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(ScaleTexture, PointPicksTheTruncatedSourcePixel) {
    Texture2D src = Pattern(4, 4);
    Texture2D half = ScaleTexture(src, 2, 2, false);
    ASSERT_EQ(half.width(), 2);
    ASSERT_EQ(half.height(), 2);
    EXPECT_EQ(half.GetPixel32(0, 0), src.GetPixel32(0, 0));
    // Column 1 of 2 reads source column 1 * 4 / 2 = 2.
    EXPECT_EQ(half.GetPixel32(1, 0), src.GetPixel32(2, 0));
    EXPECT_EQ(half.GetPixel32(0, 1), src.GetPixel32(0, 2));
    EXPECT_EQ(half.GetPixel32(1, 1), src.GetPixel32(2, 2));

    // Growing 2 x 1 to 5 x 1: x * 2 / 5 truncates to 0, 0, 0, 1, 1.
    Texture2D row = Pattern(2, 1);
    Texture2D wide = ScaleTexture(row, 5, 1, false);
    const int expected[5] = {0, 0, 0, 1, 1};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(wide.GetPixel32(x, 0), row.GetPixel32(expected[x], 0)) << x;
}

TEST(ScaleTexture, BilinearBlendsNeighbours) {
    Texture2D src(2, 2);
    src.SetPixel(0, 0, Color32{0, 0, 0, 255});
    src.SetPixel(1, 0, Color32{200, 0, 100, 255});
    src.SetPixel(0, 1, Color32{0, 100, 0, 55});
    src.SetPixel(1, 1, Color32{200, 100, 100, 55});
    // Ratio (2 - 1) / 4: result column x samples source x / 4, so x = 2 is the midpoint.
    Texture2D big = ScaleTexture(src, 4, 4, true);
    ASSERT_EQ(big.width(), 4);
    EXPECT_EQ(big.GetPixel32(0, 0), src.GetPixel32(0, 0));
    EXPECT_EQ(big.GetPixel32(2, 0), (Color32{100, 0, 50, 255}));
    // A quarter of the way across: 200 / 4 = 50 and 100 / 4 = 25.
    EXPECT_EQ(big.GetPixel32(1, 0), (Color32{50, 0, 25, 255}));
    // Alpha blends like the colours: (255 + 55) / 2 = 155.
    EXPECT_EQ(big.GetPixel32(0, 2), (Color32{0, 50, 0, 155}));
    EXPECT_EQ(big.GetPixel32(2, 2), (Color32{100, 50, 50, 155}));
}

TEST(ScaleTexture, RowSlicesMatchTheWholeAndBadInputIsRefused) {
    Texture2D src = Pattern(7, 5);
    for (bool bilinear : {false, true}) {
        Texture2D whole = ScaleTexture(src, 11, 9, bilinear);
        Texture2D sliced(11, 9);
        // The end row is exclusive, so 5 to 9 and 0 to 5 cover all nine rows once. The upper slice
        // goes first to show that neither depends on the other, and the target already has its
        // full size.
        ScaleTextureRows(src, sliced, 5, 9, bilinear);
        ScaleTextureRows(src, sliced, 0, 5, bilinear);
        EXPECT_EQ(sliced.GetPixels32(), whole.GetPixels32()) << bilinear;
    }
    // One-pixel sources have no right or upper neighbour; the edge is reused instead of read past.
    Texture2D dot(1, 1, Color32{10, 20, 30, 40});
    Texture2D grown = ScaleTexture(dot, 3, 3, true);
    for (Color32 p : grown.GetPixels32()) EXPECT_EQ(p, (Color32{10, 20, 30, 40}));

    LogCapture log;
    // An empty source or a size that is not positive yields an empty texture and one error per
    // call.
    EXPECT_EQ(ScaleTexture(Texture2D{}, 4, 4, true).width(), 0);
    EXPECT_EQ(ScaleTexture(src, 0, 4, false).width(), 0);
    EXPECT_EQ(ScaleTexture(src, 4, -2, true).width(), 0);
    EXPECT_EQ(log.errors.size(), 3u);
}

}  // namespace
}  // namespace engine
