// morvak-bench-generate FILAS ARCHIVO: writes FILAS realistic withholding rows (plus the header row).
#include <cstdio>
#include <cstdlib>

#include "bench/WithholdingRows.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Uso: morvak-bench-generate FILAS ARCHIVO\n");
        return 2;
    }
    if (!WriteWithholdingRows(argv[2], std::atol(argv[1]))) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
