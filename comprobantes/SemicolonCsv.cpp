/*
 * Reads and writes semicolon-separated text with double-quote quoting. The reader walks the bytes
 * once, building a field, then a record, then the list; end_record closes a record at each line
 * end outside quotes and once more at the end of the text. The writer quotes just the fields that
 * need it.
 */
#include "comprobantes/SemicolonCsv.h"

#include "common/TextEncoding.h"
#include "common/UserError.h"

std::vector<std::vector<std::string>> ParseSemicolonCsv(std::string_view text, std::string_view what,
                                                        std::vector<int>* lines) {
    // Left in, the BOM would become part of the first field and keep a quote there from opening
    // it.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    if (!IsValidUtf8(text))
        throw UserError("El archivo " + std::string(what) + " no está en UTF-8: guárdelo como «CSV UTF-8».");
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool any = false;  // the line has text, so it is a record even when its only field is empty
    int line = 1;
    int first_line = 1;  // of the record being read
    std::size_t i = 0;
    auto end_record = [&] {
        // A blank line gives no record, while a line holding just "" gives one with a single empty
        // field.
        if (any || !field.empty() || !record.empty()) {
            record.push_back(std::move(field));
            records.push_back(std::move(record));
            if (lines) lines->push_back(first_line);
        }
        // A moved-from string or vector has no specified content, so both are cleared before
        // reuse.
        record.clear();
        field.clear();
        any = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only while the field is empty; later on it is an ordinary
        // character, as in 5".
        if (c == '"' && field.empty()) {
            const int opened = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw UserError("El archivo " + std::string(what) +
                                    " tiene unas comillas sin cerrar en la línea " + std::to_string(opened) +
                                    ".");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // Line breaks inside quotes still count, so later records report their true line;
                // first_line stays at the record's start.
                if (text[i] == '\n') ++line;
                field.push_back(text[i++]);
            }
            any = true;
            continue;
        }
        if (c == ';') {
            record.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_record();
            first_line = ++line;
        } else {
            field.push_back(c);
        }
        ++i;
    }
    // The last line may lack a line break; after a final one this adds nothing.
    end_record();
    return records;
}

std::string SemicolonCsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) out.push_back(';');
        const std::string& text = fields[f];
        if (text.find_first_of(";\"\r\n") == std::string::npos) {
            out += text;
            continue;
        }
        out.push_back('"');
        for (const char c : text) {
            // Inner quotes are doubled: a"b;c is written "a""b;c".
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    out += "\r\n";
    return out;
}
