#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/ByteSink.h"
#include "files/AtomicFile.h"

// How a batch's PDFs reach their files. Each PDF is drawn in a document of its own, so they are drawn
// on every core at once, ahead of their turn (a few at most waiting in memory), while the batch
// writes and flushes those before them; the files come out in order, with the bytes one drawing after
// another would give.

// Files a batch of PDFs flushes together: each round of flushes waits for the disk once, and a file
// is a few kilobytes, so larger groups than the batch's own; still far below any limit of open files.
inline constexpr std::size_t kPdfFlushGroup = 256;

// Adds the count PDFs draw makes to files, the i-th at paths[i]. A drawing that throws fails its own
// file in its turn, as if drawn there: the files before it are written.
void AddDrawnPdfs(AtomicFileBatch& files, const std::vector<std::string>& paths, std::size_t count,
                  const std::function<void(std::size_t, ByteSink&)>& draw);

// The file for printing at path: the first count PDFs of parts, read back once written, their pages
// joined in order under title. Memory stays that of one part whatever their number.
void WriteJoinedPdf(const std::string& path, const std::vector<std::string>& parts, std::size_t count,
                    const std::string& title);
