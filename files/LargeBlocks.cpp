// The program's operator new, for the programs that link this object (it replaces the standard
// library's for the whole program). Blocks of many megabytes (a table's index, the review's
// findings and its search for repeated rows) are filled soon after they are allocated; the hint
// lets the system back them with large pages, which spares thousands of page faults, each dear on a
// virtual machine (some 30 µs each on ours). The standard library's new[] and nothrow new call this
// one, and its delete calls free. Not under AddressSanitizer, which keeps its own books of every
// allocation.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "files/FileSystem.h"

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (size >= (std::size_t{8} << 20)) AdviseLargeBlock(block, size);
    return block;
}
#endif
