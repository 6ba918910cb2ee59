#pragma once

#include <cstdio>
#include <string>

#include "tests/TestFiles.h"

// The text pdftotext (poppler-utils) reads back from a PDF's bytes: what a reader of the file can
// copy and search. Pages end in a form feed. A test failure, and an empty text, when it cannot run.
inline std::string PdfText(const std::string& pdf_bytes, const std::string& scratch_path,
                           bool layout = false) {
    WriteFile(scratch_path, pdf_bytes);
    const std::string command =
        std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + "'" + scratch_path + "' - 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        if (pclose(pipe) != 0) ADD_FAILURE() << "pdftotext failed: " << text;
    } else {
        ADD_FAILURE() << "cannot run pdftotext";
    }
    return text;
}
