#pragma once

// The file system as the logic sees it. Paths are GBK texts built with
// backslashes ("<program directory>\Zorvane配置文件\1.ini"); an implementation
// maps them to its platform's separators and file-name encoding.
// Failures are silent to the user; the results only let tests see them.

#include "core/text.h"

#include <functional>
#include <span>

namespace zorvane::core {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder that holds the program file, without a trailing separator.
    virtual Text program_directory() const = 0;
    // False when the folder could not be created, also when it exists already.
    virtual bool create_folder(std::string_view path) = 0;
    // The whole file; the empty buffer when it is missing or unreadable.
    virtual ByteBuffer read_file(std::string_view path) const = 0;

    // Receives the next piece of a file; gives false when it wants no more.
    using PieceTaker = std::function<bool(std::span<const unsigned char>)>;
    // Hands the file's bytes to take in order, piece by piece, until take gives
    // false or the file ends, so that a reader that needs only the start of a
    // file need not hold the whole of it. False when the file is missing or
    // unreadable, or a read failed after some pieces were handed over: what
    // take received is then no true part of the file's content. By default the
    // whole file is read first and handed over as one piece.
    virtual bool read_file_pieces(std::string_view path, const PieceTaker& take) const {
        const ByteBuffer content = read_file(path);
        if (content.empty()) {
            return false;
        }
        take(content);
        return true;
    }
    // Replaces the whole file with content; false when nothing was written.
    virtual bool write_file(std::string_view path, const ByteBuffer& content) = 0;
};

} // namespace zorvane::core
