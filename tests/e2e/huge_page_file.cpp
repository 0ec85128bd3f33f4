// huge_page_file SHAPE MiB FILE: writes page file FILE of about MiB mebibytes
// in that shape (tests/support/huge_pages.h), and prints "whole" when a save
// of the page loaded from it gives the same bytes back, "empty" when it gives
// the empty page. For huge_page_test.sh.

#include "support/huge_pages.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace zorvane::test;
    const HugePageShape* shape = argc == 4 ? find_huge_page_shape(argv[1]) : nullptr;
    if (shape == nullptr) {
        std::fprintf(stderr, "usage: huge_page_file SHAPE MiB FILE, SHAPE one of:");
        for (const HugePageShape& known : huge_page_shapes()) {
            std::fprintf(stderr, " \"%s\"", known.name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    write_huge_page(argv[3], *shape, std::strtoul(argv[2], nullptr, 10) << 20);
    std::puts(huge_page_saves_whole(*shape) ? "whole" : "empty");
    return 0;
}
