#include "assets/program_icon.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace zorvane::assets {
namespace {

core::ByteBuffer stored(const std::string& name) {
    std::ifstream in(std::string(ZORVANE_ASSETS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned little16(const core::ByteBuffer& b, std::size_t at) {
    return unsigned{b.at(at)} | unsigned{b.at(at + 1)} << 8;
}

unsigned big16(const core::ByteBuffer& b, std::size_t at) {
    return unsigned{b.at(at)} << 8 | unsigned{b.at(at + 1)};
}

std::uint32_t big32(const core::ByteBuffer& b, std::size_t at) {
    return static_cast<std::uint32_t>(big16(b, at)) << 16 | big16(b, at + 2);
}

std::uint32_t little32(const core::ByteBuffer& b, std::size_t at) {
    return little16(b, at) | static_cast<std::uint32_t>(little16(b, at + 2)) << 16;
}

core::ByteBuffer png_signature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

TEST(ProgramIcon, IsTheStoredIconFile) {
    const core::ByteBuffer icon = program_icon();
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(icon, stored("zorvane.ico"));
}

// One icon file serves the program file, the window and the tray at every
// display scale: square images of the nine sizes Windows asks for, at 32
// bits per pixel; the largest PNG-compressed, as Windows stores it, the
// others bitmaps that any icon reader takes.
TEST(ProgramIcon, HoldsNineSizesWithThe256PixelOneAsPng) {
    const core::ByteBuffer icon = program_icon();
    ASSERT_GE(icon.size(), 6u);
    EXPECT_EQ(little16(icon, 0), 0u);
    EXPECT_EQ(little16(icon, 2), 1u) << "an icon, not a cursor";
    const unsigned count = little16(icon, 4);
    ASSERT_EQ(count, 9u);

    std::set<unsigned> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // A width or height byte of 0 stands for 256.
        const unsigned width = icon.at(entry) == 0 ? 256 : icon.at(entry);
        const unsigned height = icon.at(entry + 1) == 0 ? 256 : icon.at(entry + 1);
        const std::uint32_t length = little32(icon, entry + 8);
        const std::uint32_t offset = little32(icon, entry + 12);
        SCOPED_TRACE(std::to_string(width));
        EXPECT_EQ(width, height);
        EXPECT_EQ(little16(icon, entry + 6), 32u) << "bits per pixel in the directory";
        ASSERT_GE(length, 24u);
        ASSERT_LE(std::size_t{offset} + length, icon.size());
        const core::ByteBuffer head(icon.begin() + offset, icon.begin() + offset + 8);
        if (width == 256) {
            EXPECT_EQ(head, png_signature());
            EXPECT_EQ(std::string(icon.begin() + offset + 12, icon.begin() + offset + 16), "IHDR");
            EXPECT_EQ(big32(icon, offset + 16), 256u);
            EXPECT_EQ(big32(icon, offset + 20), 256u);
            EXPECT_EQ(icon.at(offset + 24), 8u) << "bits per channel";
            EXPECT_EQ(icon.at(offset + 25), 6u) << "colour type: RGB with alpha";
        } else {
            // A headerless bitmap of its own bit depth, twice as high for its
            // mask.
            EXPECT_EQ(little32(icon, offset), 40u) << "BITMAPINFOHEADER";
            EXPECT_EQ(little32(icon, offset + 4), width);
            EXPECT_EQ(little32(icon, offset + 8), 2 * width);
            EXPECT_EQ(little16(icon, offset + 14), 32u) << "bits per pixel in the image";
        }
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<unsigned>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
}

// The floating window stretches its picture over 100 x 100 and tiles the strip
// behind its labels; both are PNG files of those sizes, which the Qt layer
// decodes without an image plugin.
TEST(Pictures, ArePngsOfTheirSizes) {
    const struct {
        const char* file;
        unsigned width;
        unsigned height;
    } pictures[] = {
        {"floating_background.png", 100, 100},
        {"label_strip.png", 100, 24},
    };
    for (const auto& row : pictures) {
        SCOPED_TRACE(row.file);
        const core::ByteBuffer png = stored(row.file);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(core::ByteBuffer(png.begin(), png.begin() + 8), png_signature());
        // The first chunk is the header, whose first fields are the size.
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(big32(png, 16), row.width);
        EXPECT_EQ(big32(png, 20), row.height);
    }
}

} // namespace
} // namespace zorvane::assets
