#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "tests/TestFiles.h"

// The text pdftotext (poppler-utils) reads back from a PDF's bytes: what a reader of the file can
// copy and search. Pages end in a form feed. A test failure, and an empty text, when it cannot run.
// MORVAK_PDFTOTEXT names the program.
inline std::string PdfText(const std::string& pdf_bytes, const std::string& scratch_path,
                           bool layout = false) {
    const std::string options = std::string(" -enc UTF-8 ") + (layout ? "-layout " : "");
#ifdef _WIN32
    // Under Wine it is the host's, through a script named like a Windows program
    // (tests/comprobantes/pdftotext-wine). Wine neither waits for a Unix program nor gives it the
    // pipe, so the script writes the text to a file, then a status file (pdftotext's messages and
    // its exit status), which this waits for. Wine also splits its command line at spaces and
    // passes it in the ANSI code page: the scratch files go in the temporary folder, under a name
    // of plain letters, rather than in scratch_path's folder.
    std::string program = MORVAK_PDFTOTEXT;
    std::replace(program.begin(), program.end(), '/', '\\');  // cmd.exe would read "/..." as a switch
    const std::string scratch =
        Utf8Of(std::filesystem::temp_directory_path() /
               ("morvak-pdftotext-" + std::to_string(std::random_device()()) + ".pdf"));
    const std::string text_path = scratch + ".txt", status_path = text_path + ".status";
    WriteFile(scratch, pdf_bytes);
    std::system((program + options + "\"" + scratch + "\" \"" + text_path + "\"").c_str());
    for (int i = 0; i < 600 && !std::filesystem::exists(Utf8Path(status_path)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string status, text;
    if (std::filesystem::exists(Utf8Path(status_path))) {
        status = ReadFile(status_path);
        text = ReadFile(text_path);
        if (!status.ends_with("\n0\n") && status != "0\n") ADD_FAILURE() << "pdftotext failed: " << status;
    } else {
        ADD_FAILURE() << "pdftotext did not answer in 30 s";
    }
    for (const std::string& path : {scratch, text_path, status_path}) std::filesystem::remove(Utf8Path(path));
    (void)scratch_path;
    return text;
#else
    WriteFile(scratch_path, pdf_bytes);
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
