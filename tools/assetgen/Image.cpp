/*
 * Turns an Image into an 8-bit RGBA PNG in memory with libpng, then hands the finished bytes to
 * WriteFileAtomically. That function also serves callers with other content: it writes a temp file
 * beside the target and renames it into place, so an encoding or write failure leaves an existing
 * target as it was.
 */
#include "tools/assetgen/Image.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace assetgen {

namespace {

std::uint8_t ToByte(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::filesystem::path TempNameFor(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".tmp");
}

}  // namespace

bool Image::WritePng(const std::filesystem::path& path, std::string& error) const {
    std::vector<std::uint8_t> bytes(mPixels.size() * 4);
    for (std::size_t i = 0; i < mPixels.size(); ++i) {
        const Rgba& p = mPixels[i];
        bytes[i * 4 + 0] = ToByte(p.r);
        bytes[i * 4 + 1] = ToByte(p.g);
        bytes[i * 4 + 2] = ToByte(p.b);
        bytes[i * 4 + 3] = ToByte(p.a);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(mWidth);
    image.height = png_uint_32(mHeight);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng just reports the size needed; the second call encodes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
        error = std::string("PNG encoder: ") + image.message;
        return false;
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, bytes.data(), 0, nullptr)) {
        error = std::string("PNG encoder: ") + image.message;
        return false;
    }
    out.resize(size);
    return WriteFileAtomically(path, out, error);
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    const std::filesystem::path temp = TempNameFor(path);
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing before the check flushes buffered bytes, so a late write error is seen too; a
        // failed open also ends up here.
        file.close();
        if (!file) {
            error = "cannot write " + temp.string();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // A rename replaces the entry itself, so a link into the source tree is never written through.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
        // The message is built first because this call overwrites ec.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace assetgen
