// PNG (libpng's simplified API) and JPEG (libturbojpeg) for Texture2D. Files store the top row first,
// textures the bottom row first: libpng gets a negative row stride and turbojpeg TJFLAG_BOTTOMUP.
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// Keeps a hostile header from making us allocate gigabytes before the data turns out to be short.
constexpr std::size_t MaxPixels = std::size_t(1) << 26;

// Called once the header is read and before the pixel buffer is allocated. The side limits come
// before the product, and a negative int from a decoder turns into a huge unsigned value that
// fails them. The product may equal MaxPixels: 8192 x 8192 is exactly 2^26 and passes that test.
bool AcceptableSize(std::uint64_t w, std::uint64_t h, const char* format) {
    if (w == 0 || h == 0 || w > std::uint64_t(Texture2D::MaxSize) || h > std::uint64_t(Texture2D::MaxSize) ||
        w * h > MaxPixels) {
        Log::Error(std::string("Texture2D::LoadImage: ") + format + " picture size " + std::to_string(w) +
                   " x " + std::to_string(h) + " is not accepted");
        return false;
    }
    return true;
}

// Owns a turbojpeg handle so that early returns release it too. Copying is off because two owners
// would destroy it twice.
struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// libpng expects this structure zeroed, with the version set, before its first use. The destructor
// releases what an unfinished read still holds, for example when the size is refused after the
// header.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

// The length test comes first, so an input shorter than the eight-byte signature is not read past
// its end.
bool IsPng(std::span<const std::uint8_t> b) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool IsJpeg(std::span<const std::uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Reads in two steps: the header gives the size, then the pixels arrive as RGBA whatever layout
// the file has. The outputs are written only after both steps succeed.
bool DecodePng(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<Color32>& pixels) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
        Log::Error(std::string("Texture2D::LoadImage: broken PNG: ") + png.image.message);
        return false;
    }
    if (!AcceptableSize(png.image.width, png.image.height, "PNG")) return false;
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<Color32> out(std::size_t(png.image.width) * png.image.height);
    // The buffer pointer stays at the start of the memory; given a negative stride, libpng itself
    // begins at the last row. A picture 3 pixels wide gives -12.
    const png_int_32 stride = -png_int_32(png.image.width * 4);
    if (!png_image_finish_read(&png.image, nullptr, out.data(), stride, nullptr)) {
        Log::Error(std::string("Texture2D::LoadImage: broken PNG: ") + png.image.message);
        return false;
    }
    width = int(png.image.width);
    height = int(png.image.height);
    pixels = std::move(out);
    return true;
}

// Keeps to the same contract as DecodePng: the size is checked between header and pixels, and the
// outputs stay untouched on failure.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<Color32>& pixels) {
    TjHandle tj(tjInitDecompress());
    if (!tj.h) {
        Log::Error(std::string("Texture2D::LoadImage: JPEG decoder unavailable: ") + tjGetErrorStr2(nullptr));
        return false;
    }
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp,
                            &colorspace) != 0) {
        Log::Error(std::string("Texture2D::LoadImage: broken JPEG: ") + tjGetErrorStr2(tj.h));
        return false;
    }
    if (!AcceptableSize(std::uint64_t(w), std::uint64_t(h), "JPEG")) return false;
    std::vector<Color32> out(std::size_t(w) * std::size_t(h));
    // A damaged stream usually decodes "with warnings" into grey blocks; we count that as broken.
    if (tjDecompress2(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()),
                      reinterpret_cast<unsigned char*>(out.data()), w, w * 4, h, TJPF_RGBA,
                      TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) != 0) {
        Log::Error(std::string("Texture2D::LoadImage: broken JPEG: ") + tjGetErrorStr2(tj.h));
        return false;
    }
    width = w;
    height = h;
    pixels = std::move(out);
    return true;
}

}  // namespace

// The leading bytes choose the decoder; input that matches neither signature is logged and
// refused.
bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    int w = 0, h = 0;
    std::vector<Color32> pixels;
    bool ok = false;
    if (IsPng(bytes)) {
        ok = DecodePng(bytes, w, h, pixels);
    } else if (IsJpeg(bytes)) {
        ok = DecodeJpeg(bytes, w, h, pixels);
    } else {
        Log::Error("Texture2D::LoadImage: not a PNG or JPEG file (" + std::to_string(bytes.size()) +
                   " bytes)");
    }
    if (!ok) return false;
    // Reached only with a complete picture, so a failed decode leaves the old size and pixels in
    // place. Apply comes last, once both agree.
    mWidth = w;
    mHeight = h;
    mPixels = std::move(pixels);
    Apply();
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    if (mPixels.empty()) {
        Log::Error("Texture2D::EncodeToJPG: the texture is empty");
        return {};
    }
    TjHandle tj(tjInitCompress());
    if (!tj.h) {
        Log::Error(std::string("Texture2D::EncodeToJPG: JPEG encoder unavailable: ") +
                   tjGetErrorStr2(nullptr));
        return {};
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Brings the value into turbojpeg's range: 0 becomes 1 and 150 becomes 100.
    quality = std::clamp(quality, 1, 100);
    // Full-resolution chroma: previews are small and colour fringes show on block edges.
    int rc = tjCompress2(tj.h, reinterpret_cast<const unsigned char*>(mPixels.data()), mWidth, mWidth * 4,
                         mHeight, TJPF_RGBA, &jpeg, &size, TJSAMP_444, quality, TJFLAG_BOTTOMUP);
    // Given a null pointer, turbojpeg allocates the output itself, and that memory must go back
    // through tjFree. Taking ownership before the rc test releases it on failure too.
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (rc != 0) {
        Log::Error(std::string("Texture2D::EncodeToJPG: ") + tjGetErrorStr2(tj.h));
        return {};
    }
    return std::vector<std::uint8_t>(jpeg, jpeg + size);
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    if (mPixels.empty()) {
        Log::Error("Texture2D::EncodeToPNG: the texture is empty");
        return {};
    }
    PngImage png;
    png.image.width = png_uint_32(mWidth);
    png.image.height = png_uint_32(mHeight);
    png.image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = -png_int_32(mWidth * 4);
    png_alloc_size_t size = 0;
    // Without an output buffer this only reports the bytes needed, at the price of compressing the
    // picture once just to measure it. The second call fills a buffer of that size.
    if (!png_image_write_get_memory_size(png.image, size, 0, mPixels.data(), stride, nullptr)) {
        Log::Error(std::string("Texture2D::EncodeToPNG: ") + png.image.message);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, mPixels.data(), stride, nullptr)) {
        Log::Error(std::string("Texture2D::EncodeToPNG: ") + png.image.message);
        return {};
    }
    // The write call stores the final byte count in size, so the vector is set to exactly that
    // length.
    out.resize(size);
    return out;
}

}  // namespace engine
