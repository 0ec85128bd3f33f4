#pragma once

// The file system as the logic sees it. Paths are GBK texts built with
// backslashes ("<program directory>\Zorvane配置文件\1.ini"); an implementation
// maps them to its platform's separators and file-name encoding.
// Failures are silent to the user; the results let the logic tell a file that
// is not there from one it could not read, and let tests see them.

#include "core/text.h"

#include <functional>
#include <span>

namespace zorvane::core {

// What reading a file came to.
enum class ReadResult {
    read,       // the bytes were handed over, as far as the reader wanted them
    missing,    // there is no file of that name
    unreadable, // something of that name is there, but its bytes could not be
                // read: no permission, another program holds it, it is no
                // file, or a read failed part way
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder that holds the program file, without a trailing separator.
    virtual Text program_directory() const = 0;
    // False when the folder could not be created, also when it exists already.
    virtual bool create_folder(std::string_view path) = 0;

    // Receives the next piece of a file; gives false when it wants no more.
    using PieceTaker = std::function<bool(std::span<const unsigned char>)>;
    // Hands the file's bytes to take in order, piece by piece, until take gives
    // false or the file ends, so that a reader that needs only the start of a
    // file need not hold the whole of it. Unless the result is read, what
    // take received is no true part of the file's content.
    virtual ReadResult read_file_pieces(std::string_view path, const PieceTaker& take) const = 0;
    // The whole file; the empty buffer when it is missing or unreadable.
    ByteBuffer read_file(std::string_view path) const {
        ByteBuffer content;
        const ReadResult result =
            read_file_pieces(path, [&content](std::span<const unsigned char> piece) {
                content.insert(content.end(), piece.begin(), piece.end());
                return true;
            });
        return result == ReadResult::read ? content : ByteBuffer();
    }

    // Receives the next piece of a file's new content; gives false once the
    // writing has failed, when no more need be given.
    using PieceWriter = std::function<bool(std::span<const unsigned char>)>;
    // Gives a file's new content to write, piece by piece, so that the content
    // need never be held whole; false when it gave up or write failed.
    using ContentGiver = std::function<bool(const PieceWriter& write)>;
    // Replaces the whole file with the content give hands over; false when
    // nothing was written. The file is left as it was when give gives false.
    virtual bool write_file_pieces(std::string_view path, const ContentGiver& give) = 0;
    // Replaces the whole file with content; false when nothing was written.
    bool write_file(std::string_view path, const ByteBuffer& content) {
        return write_file_pieces(path,
                                 [&content](const PieceWriter& write) { return write(content); });
    }
};

} // namespace zorvane::core
