/*
 * Pairs rows of the purchase book with declared withholding lines and turns the differences into
 * edits, leaving the book alone until asked. JoinWithholdings indexes the file lines under a text
 * key, looks up the key of each row that is not annulled, and sorts the outcome into fills,
 * conflicts, missing rows and leftover lines. ApplyWithholdingsJoin writes that result by row and
 * column number, so it needs the same book, with no row or column moved in between.
 */
#include "libros/WithholdingsJoin.h"

#include <algorithm>
#include <unordered_map>

#include "common/UserError.h"
#include "fiscal/Rif.h"
#include "libros/LibroReader.h"
#include "libros/LibroReviewRules.h"

namespace {

// Files and book both build their key here, so a change reaches the two sides alike. The tabs keep
// the fields apart: without them type "01" with document "23" would equal type "012" with document
// "3".
std::string Key(std::string_view rif, std::string_view type, std::string_view document, Hundredths rate) {
    std::string key = PlainRif(rif);
    key += '\t';
    key += type;
    key += '\t';
    key += document;
    key += '\t';
    key += FormatPlain(rate);
    return key;
}

}  // namespace

WithholdingsJoin JoinWithholdings(
    const WithholdingsTable& book, const LibroTexts& texts, const std::vector<FortnightFile>& files,
    const std::function<std::optional<std::string>(std::string_view)>& certificate_date) {
    WithholdingsJoin join;
    const std::string period = texts.year + texts.month;
    // Each TXT line by its key; a key seen twice keeps its lines in order, each used once.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> by_key;
    std::vector<std::vector<bool>> used(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        used[f].assign(files[f].lines.size(), false);
        for (std::size_t l = 0; l < files[f].lines.size(); ++l) {
            const IvaTxtLine& line = files[f].lines[l];
            // Both checks run before the book is read, so a single foreign line rejects the whole
            // join.
            if (PlainRif(line.agent_rif) != PlainRif(texts.rif))
                throw UserError("El archivo " + files[f].source + " es de las retenciones del agente " +
                                PrintedRif(line.agent_rif) + ", no de la empresa del libro (" +
                                PrintedRif(texts.rif) + ").");
            if (line.period != period)
                throw UserError("El archivo " + files[f].source + " es del período " + line.period +
                                ", no del mes del libro (" + period + ").");
            by_key[Key(line.supplier_rif, line.type, line.document, line.rate)].emplace_back(f, l);
        }
    }
    const LibroReader reader(book, BookKind::kCompras);
    // Where each of the three columns is, or will be once added at the right.
    int next = book.ColCount();
    std::array<int, 3> cols{};
    const std::array<LibroColumn, 3> kFilled = {LibroColumn::kIvaRetenido, LibroColumn::kNumeroComprobante,
                                                LibroColumn::kFechaComprobante};
    for (std::size_t i = 0; i < kFilled.size(); ++i) {
        if (reader.Columns().Has(kFilled[i])) {
            cols[i] = reader.Columns()[kFilled[i]];
        } else {
            // In a book of 20 columns that lacks the first and third, these get 20 and 21, and
            // new_columns ends as 2. Each added column puts exactly one header fill in row 0.
            cols[i] = next++;
            join.fills.push_back({cols[i], 0, std::string(LibroColumnName(BookKind::kCompras, kFilled[i]))});
        }
    }
    join.new_columns = next - book.ColCount();
    for (int row = 1; row < book.RowCount(); ++row) {
        const LibroLine line = reader.Read(row);
        // Skipped before the lookup, so a file line for an annulled document stays unused and ends
        // in extra.
        if (line.Annulled()) continue;
        const auto rate = line.rate.value_or(0);
        std::string type(reader.Trimmed(LibroColumn::kTipoDocumento, row));
        if (const auto fixed = TypeCorrection(type)) type = *fixed;
        const auto it = by_key.find(Key(reader.Trimmed(LibroColumn::kRifContraparte, row), type,
                                        reader.Trimmed(LibroColumn::kNumeroDocumento, row), rate));
        std::optional<std::pair<std::size_t, std::size_t>> at;
        if (it != by_key.end())
            for (const auto& candidate : it->second)
                if (!used[candidate.first][candidate.second]) {
                    at = candidate;
                    break;
                }
        if (!at) {
            // Other rows without a match, such as those whose tax is absent or zero, are passed
            // over silently.
            if (line.kind == LineKind::kDocument && line.tax && *line.tax > 0) join.missing.push_back(row);
            continue;
        }
        used[at->first][at->second] = true;
        ++join.found;
        const IvaTxtLine& found = files[at->first].lines[at->second];
        // Same order as kFilled and cols: the three are read with one index. A value left empty
        // makes neither a fill nor a conflict.
        std::array<std::string, 3> values = {libro_rules::TwoDecimals(found.withheld), found.certificate, ""};
        if (certificate_date)
            if (const auto date = certificate_date(found.certificate)) values[2] = *date;
        for (std::size_t i = 0; i < kFilled.size(); ++i) {
            if (values[i].empty()) continue;
            const std::string_view typed = reader.Trimmed(kFilled[i], row);
            if (typed.empty()) {
                join.fills.push_back({cols[i], row, values[i]});
                continue;
            }
            // The amount is compared as a number, so another way of typing it is no conflict; a
            // typed amount that gave no value is one. Dates go through DateKey, and the
            // certificate number must match as text.
            const bool same = i == 0   ? line.withheld && *line.withheld == found.withheld
                              : i == 2 ? DateKey(typed) == DateKey(values[i])
                                       : typed == values[i];
            if (!same) join.conflicts.push_back({row, kFilled[i], std::string(typed), values[i], cols[i]});
        }
    }
    for (std::size_t f = 0; f < files.size(); ++f)
        for (std::size_t l = 0; l < files[f].lines.size(); ++l)
            if (!used[f][l]) join.extra.push_back({files[f].source, files[f].lines[l]});
    return join;
}

std::size_t ApplyWithholdingsJoin(const WithholdingsJoin& join, WithholdingsTable& book, bool replace_typed) {
    std::vector<WithholdingsTable::CellEdit> edits = join.fills;
    if (replace_typed)
        for (const auto& c : join.conflicts) edits.push_back({c.col, c.row, c.from_file});
    // Conflicts were appended after the fills, and added columns may lie right of existing ones,
    // so the edits are put in table order.
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    // Edited as a copy, widened before its new cells are written; a throw leaves the caller's book
    // as it was.
    WithholdingsTable changed = book;
    changed.SetColCount(book.ColCount() + join.new_columns);
    changed.ReplaceCells(edits);
    book = std::move(changed);
    // Header cells are not counted: 12 edits with 2 new columns return 10.
    return edits.size() - static_cast<std::size_t>(join.new_columns);
}
