// Saves pages for ever, so that a test can kill it in the middle of a save.

#include "save_loop.h"

#include "core/local_file_system.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string folder = argv[1];
    zorvane::core::LocalFileSystem files(folder);
    for (unsigned turn = 0;; ++turn) {
        files.write_file(folder + "\\1.ini", zorvane::test::saved_page(turn));
    }
}
