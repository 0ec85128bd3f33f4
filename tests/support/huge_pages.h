#pragma once

// Page files of many megabytes in every shape a page file may take, for the
// tests that hold the page's bytes through loading and saving and for the
// benchmark that measures them: one huge field, 24 fields of a twenty-fourth
// each, text without any bar, bars alone, and fields of bytes that are no
// GBK characters. Each is written in blocks, never held whole.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::test {

struct HugePageShape {
    const char* name;
    // Bytes no field holds: the file is a run of these, or of bars.
    std::string_view unit;
    // How many fields share the size, each made of units; 0 for a file that
    // is one run of unit, with no page layout at all.
    int fields = 0;
};

inline const std::vector<HugePageShape>& huge_page_shapes() {
    static const std::vector<HugePageShape> shapes = {
        {"one field", "600000", 1},
        {"24 fields", "1234567890", 24},
        // 0xFF leads no GBK character, 0x80 neither (here with a bar as its
        // second byte), and 0x20 is no GBK trail byte. Units of whole byte
        // pairs, so that no field ends in a lead byte.
        {"invalid GBK", "\xFF\xFF\x80|\xA1 ", 24},
        {"no bars", "no bar at all ", 0},
        {"bars only", "|", 0},
    };
    return shapes;
}

// The shape of that name; null when there is none.
inline const HugePageShape* find_huge_page_shape(std::string_view name) {
    for (const HugePageShape& shape : huge_page_shapes()) {
        if (shape.name == name) {
            return &shape;
        }
    }
    return nullptr;
}

// Writes `length` bytes of unit repeated (its last copy cut short where the
// length ends).
inline void write_repeated(std::ostream& out, std::string_view unit, std::size_t length) {
    std::string block;
    while (block.size() < 65536) {
        block += unit;
    }
    for (std::size_t written = 0; written < length;) {
        const std::size_t n = std::min(block.size(), length - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

// The length of each field of a shape with fields, for a file of about size
// bytes: whole units, so that a field never ends inside a character.
inline std::size_t huge_field_length(const HugePageShape& shape, std::size_t size) {
    const std::size_t room = size > 27 ? size - 27 : 0;
    const std::size_t per_field = room / static_cast<std::size_t>(shape.fields);
    return per_field / shape.unit.size() * shape.unit.size();
}

// Writes the page file of that shape, of about size bytes. A shape with
// fields is laid out as a save writes it: CR LF, a bar, and each of the 24
// fields followed by a bar, the fields after its own ones empty.
inline void write_huge_page(const std::filesystem::path& file, const HugePageShape& shape,
                            std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (shape.fields == 0) {
        write_repeated(out, shape.unit, size);
        return;
    }
    out << "\r\n|";
    for (int k = 0; k < 24; ++k) {
        if (k < shape.fields) {
            write_repeated(out, shape.unit, huge_field_length(shape, size));
        }
        out << '|';
    }
}

// What a save of the page loaded from that file writes: the file itself for
// a shape with fields; for the others the empty page, as nothing before the
// first bar and nothing beyond the 24th field is kept.
inline bool huge_page_saves_whole(const HugePageShape& shape) {
    return shape.fields > 0;
}

} // namespace zorvane::test
