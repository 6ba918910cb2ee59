#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/TestFiles.h"

// The text pdftotext (poppler-utils) reads back from a PDF's bytes: what a reader of the file can
// copy and search. Pages end in a form feed. A test failure, and an empty text, when it cannot run.
// MORVAK_PDFTOTEXT names the program.
inline std::string PdfText(const std::string& pdf_bytes, const std::string& scratch_path,
                           bool layout = false) {
    WriteFile(scratch_path, pdf_bytes);
    const std::string options = std::string(" -enc UTF-8 ") + (layout ? "-layout " : "");
#ifdef _WIN32
    // Under Wine it is the host's, through a script named like a Windows program
    // (tests/comprobantes/pdftotext-wine). Wine neither waits for a Unix program nor gives it the
    // pipe, so the script writes the text to a file, then a status file (pdftotext's messages and
    // its exit status), which this waits for.
    std::string program = MORVAK_PDFTOTEXT;
    std::replace(program.begin(), program.end(), '/', '\\');  // cmd.exe would read "/..." as a switch
    const std::string text_path = scratch_path + ".txt", status_path = text_path + ".status";
    std::filesystem::remove(Utf8Path(status_path));
    std::system((program + options + "\"" + scratch_path + "\" \"" + text_path + "\"").c_str());
    for (int i = 0; i < 600 && !std::filesystem::exists(Utf8Path(status_path)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(Utf8Path(status_path))) {
        ADD_FAILURE() << "pdftotext did not answer in 30 s";
        return {};
    }
    const std::string status = ReadFile(status_path);
    if (!status.ends_with("\n0\n") && status != "0\n") ADD_FAILURE() << "pdftotext failed: " << status;
    return ReadFile(text_path);
#else
    // Double quotes, which sh takes around a path.
    const std::string command = std::string(MORVAK_PDFTOTEXT) + options + "\"" + scratch_path + "\" - 2>&1";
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
#endif
}
