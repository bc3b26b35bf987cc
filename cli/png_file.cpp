// SPDX-License-Identifier: MIT
#include "cli/png_file.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/atomic_file.h"

namespace ryvorn::cli {

std::optional<TTrueColourPicture> ReadPng(const std::string& fileName, std::string& error) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    // The simplified libpng API needs a zeroed png_image with its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = fileName + " is no PNG picture: " + image.message;
        return std::nullopt;
    }
    // No bitmap of a resource holds more than 65527 pixel bytes: a picture larger than
    // that cannot be added, and a crafted header must not make us allocate gigabytes.
    constexpr uint64_t MaxPixels = 65527ULL * 8;
    // The product is taken in 64 bits so that two large 32-bit sizes cannot overflow. MaxPixels is
    // 65527 * 8 = 524216 pixels, so 724 x 724 (524176) is accepted and 1024 x 512 (524288) is
    // refused, as is any zero size.
    if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > MaxPixels) {
        error = fileName + ": a picture of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels does not fit into a display bitmap";
        // After a successful begin, the reader's state is freed on every early return.
        png_image_free(&image);
        return std::nullopt;
    }
    // Asking for RGB makes libpng convert whatever colour type the file has. The black colour
    // handed to the finish call is the background that any alpha is blended onto.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    // A row stride of 0 means rows packed at width * 3 bytes, which is how the buffer was sized.
    if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        error = fileName + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    TTrueColourPicture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    // Each RGB triple is packed as 0xRRGGBB; the bytes 0x12, 0x34, 0x56 give 0x123456.
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
        picture.Pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return picture;
}

void WritePng(const std::string& fileName, const TTrueColourPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    for (size_t i = 0; i < picture.Pixels.size(); ++i) {
        rgb[3 * i] = static_cast<png_byte>(picture.Pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(picture.Pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(picture.Pixels[i]);
    }
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only asks for the encoded size. The second writes into a
    // buffer of that size and sets size to the bytes written, which is why out is resized
    // afterwards.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("Could not encode " + fileName + ": " + image.message);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("Could not encode " + fileName + ": " + image.message);
    out.resize(size);
    WriteFileAtomically(fileName, out);
}

}  // namespace ryvorn::cli
