/*
 * Joins PDFs by copying their objects as text and changing the object numbers in their references.
 * Add splits one PDF into object bodies by its cross-reference table, walks its page tree, follows
 * references from the pages to mark what they need, gives the marked objects numbers in the output
 * and writes them. Work is done on token positions, so the text between references is copied as it
 * stands. offsets_ and written_ carry the state between calls: each object's position is noted as
 * it is written and ends up in the final table. Finish comes last and writes the objects numbered
 * 1 to 3.
 */
#include "pdf/PdfJoin.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/UserError.h"
#include "pdf/PdfDocument.h"

namespace {

// ---- Reading a part: its objects' dictionaries as tokens ---------------------------------------------

enum class Kind { kName, kNumber, kKeyword, kString, kDictOpen, kDictClose, kArrayOpen, kArrayClose };

// text is a view into the string that was read, so tokens are good only while that string lives.
struct Token {
    Kind kind;
    std::size_t begin, end;  // in the text read
    std::string_view text;
};

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

struct Malformed {};

// The tokens of an object's text up to its stream, if it has one (*stream_at then says where the
// keyword begins; npos otherwise). Strings are skipped whole, so that no text inside one is read as
// a reference.
std::vector<Token> Tokens(std::string_view s, std::size_t* stream_at = nullptr) {
    std::vector<Token> out;
    int depth = 0;
    if (stream_at) *stream_at = std::string_view::npos;
    std::size_t i = 0;
    auto push = [&](Kind kind, std::size_t begin, std::size_t end) {
        out.push_back({kind, begin, end, s.substr(begin, end - begin)});
    };
    while (i < s.size()) {
        const char c = s[i];
        const std::size_t begin = i;
        if (IsSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else if (c == '(') {
            // The opening parenthesis itself raises nesting to 1, so "(a(b)c)" counts 1, 2, 1, 0
            // and ends at the last one.
            int nesting = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '\\') {
                    // Steps over the escaped character too, so that "\)" does not close the
                    // string.
                    ++i;
                } else if (s[i] == '(') {
                    ++nesting;
                } else if (s[i] == ')' && --nesting == 0) {
                    break;
                }
            }
            // Running off the end means the string was not closed; a final backslash can even
            // leave i one past the size.
            if (i >= s.size()) throw Malformed{};
            push(Kind::kString, begin, ++i);
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
            ++depth;
            push(Kind::kDictOpen, begin, i += 2);
        } else if (c == '>' && i + 1 < s.size() && s[i + 1] == '>') {
            // A close without an open is refused here; an open without a close passes and is
            // caught by Entries.
            if (--depth < 0) throw Malformed{};
            push(Kind::kDictClose, begin, i += 2);
        } else if (c == '<') {
            // A hexadecimal string. The test for "<<" has to come before this one, or a dictionary
            // would be read as a string.
            i = s.find('>', i);
            if (i == std::string_view::npos) throw Malformed{};
            push(Kind::kString, begin, ++i);
        } else if (c == '[' || c == ']') {
            push(c == '[' ? Kind::kArrayOpen : Kind::kArrayClose, begin, ++i);
        } else if (c == '/' || !IsDelimiter(c)) {
            // The first character is taken without a test because "/" is itself a delimiter and
            // would end the name at once.
            ++i;
            while (i < s.size() && !IsSpace(s[i]) && !IsDelimiter(s[i])) ++i;
            const std::string_view word = s.substr(begin, i - begin);
            // A loose test: "-" or "1.2.3" also counts as a number here. Unsigned is stricter
            // wherever a value is really needed.
            const bool number = word.find_first_not_of("0123456789+-.") == std::string_view::npos;
            if (c == '/') {
                push(Kind::kName, begin, i);
            } else if (number) {
                push(Kind::kNumber, begin, i);
            } else {
                // Stream data is arbitrary bytes that must not be read as tokens, so reading ends
                // here. Without stream_at the word is an ordinary keyword and reading goes on.
                if (word == "stream" && depth == 0 && stream_at) {
                    *stream_at = begin;
                    return out;
                }
                push(Kind::kKeyword, begin, i);
            }
        } else {
            // What is left is a stray ")", "{", "}" or a single ">".
            throw Malformed{};
        }
    }
    return out;
}

// The whole text must be digits that fit 32 bits: "0000000017" gives 17, while an empty text, a
// sign, a decimal point or a value above 4294967295 is refused.
std::uint32_t Unsigned(std::string_view digits) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) throw Malformed{};
    return value;
}

// Whether tokens[k] ends a reference "N G R"; its object number.
bool IsReference(const std::vector<Token>& t, std::size_t k) {
    // The test is on the closing "R", so callers find the object number at k - 2 and, for a
    // reference that is a dictionary value, its key at k - 3.
    return k >= 2 && t[k].kind == Kind::kKeyword && t[k].text == "R" && t[k - 1].kind == Kind::kNumber &&
           t[k - 2].kind == Kind::kNumber;
}

// One entry of a dictionary's top level: its key and the tokens [first, last] of its value.
struct Entry {
    // The key keeps its slash, as in "/Type".
    std::string_view key;
    // Both ends are included: in "<< /Root 1 0 R >>" the value has first 2 and last 4.
    std::size_t first, last;
};

// The top-level entries of the dictionary the tokens begin with.
std::vector<Entry> Entries(const std::vector<Token>& t) {
    if (t.empty() || t[0].kind != Kind::kDictOpen) throw Malformed{};
    std::vector<Entry> out;
    std::size_t i = 1;
    while (i < t.size() && t[i].kind != Kind::kDictClose) {
        if (t[i].kind != Kind::kName || i + 1 >= t.size()) throw Malformed{};
        Entry e{t[i].text, i + 1, i + 1};
        // An alias: moving j forward is what sets the entry's last token.
        std::size_t& j = e.last;
        if (t[j].kind == Kind::kDictOpen || t[j].kind == Kind::kArrayOpen) {
            // Dictionaries and arrays share one counter, so nested values such as "[ << >> [ ] ]"
            // are passed over as one value.
            int depth = 0;
            for (; j < t.size(); ++j) {
                if (t[j].kind == Kind::kDictOpen || t[j].kind == Kind::kArrayOpen) ++depth;
                if ((t[j].kind == Kind::kDictClose || t[j].kind == Kind::kArrayClose) && --depth == 0) break;
            }
            if (j >= t.size()) throw Malformed{};
        } else if (j + 2 < t.size() && IsReference(t, j + 2)) {
            j += 2;
        }
        out.push_back(e);
        i = j + 1;
    }
    // The closing ">>" must be there. Tokens after it are ignored, which the trailer relies on.
    if (i >= t.size()) throw Malformed{};
    return out;
}

// The first entry wins if a key is repeated. The pointer leads into entries, so it must not
// outlive that vector.
const Entry* Find(const std::vector<Entry>& entries, std::string_view key) {
    for (const Entry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

// Accepts the null that Find returns for a missing key and refuses it, like a value that is not
// exactly one reference.
std::uint32_t ReferenceOf(const std::vector<Token>& t, const Entry* e) {
    if (!e || e->last != e->first + 2 || !IsReference(t, e->last)) throw Malformed{};
    return Unsigned(t[e->first].text);
}

// One PDF as PdfDocument writes it: a cross-reference table, whole objects between its entries.
class Part {
  public:
    explicit Part(std::string_view pdf) {
        // The last mark in the text is used, as the offset that counts stands at the end of the
        // file.
        const std::size_t mark = pdf.rfind("startxref");
        if (mark == std::string_view::npos) throw Malformed{};
        const auto after = Tokens(pdf.substr(mark + 9, 32));
        if (after.empty()) throw Malformed{};
        const std::size_t xref = Unsigned(after[0].text);
        if (xref >= pdf.size() || pdf.substr(xref, 4) != "xref") throw Malformed{};
        std::size_t at = xref + 4;
        // Pairs of offset and object number, offset first so that a plain sort puts them in file
        // order.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> by_offset;
        // Each turn reads one section of the table: a line such as "0 12" with the first number
        // and the count, then that many entries of 20 bytes.
        for (;;) {
            while (at < pdf.size() && IsSpace(pdf[at])) ++at;
            if (pdf.substr(at, 7) == "trailer") break;
            const std::size_t line_end = pdf.find_first_of("\r\n", at);
            if (line_end == std::string_view::npos) throw Malformed{};
            const auto head = Tokens(pdf.substr(at, line_end - at));
            if (head.size() != 2) throw Malformed{};
            const std::uint32_t start = Unsigned(head[0].text), count = Unsigned(head[1].text);
            at = line_end;
            while (at < pdf.size() && IsSpace(pdf[at])) ++at;
            // Checked before the loop so that every entry is a full 20 bytes within the text;
            // dividing the space left avoids a product that could overflow.
            if (count > (pdf.size() - at) / 20) throw Malformed{};
            for (std::uint32_t k = 0; k < count; ++k, at += 20) {
                const std::string_view entry = pdf.substr(at, 20);
                // An entry is ten digits, a space, five digits, a space and the letter, which puts
                // the letter at index 17. Entries not in use have no object to read.
                if (entry[17] != 'n') continue;
                by_offset.emplace_back(Unsigned(entry.substr(0, 10)), start + k);
            }
        }
        // This reads on to the end of the file, past the trailer's dictionary; Entries stops at
        // its closing ">>".
        trailer_ = Tokens(pdf.substr(at + 7));
        std::sort(by_offset.begin(), by_offset.end());
        for (std::size_t k = 0; k < by_offset.size(); ++k) {
            const std::uint64_t begin = by_offset[k].first;
            // An object runs to the start of the next one in the file, and the last to the table.
            // With offsets 15 and 80 and the table at 200 they are [15, 80) and [80, 200). Stream
            // bytes thus need no search for "endobj".
            const std::uint64_t end = k + 1 < by_offset.size() ? by_offset[k + 1].first : xref;
            // Two entries with the same offset fail here too, since the first would be empty.
            if (begin >= end || end > pdf.size()) throw Malformed{};
            const std::uint32_t number = by_offset[k].second;
            // The vector grows to the highest number, so a bound on it keeps a bad table from
            // asking for a huge allocation.
            if (number >= 1u << 24) throw Malformed{};
            if (bodies_.size() <= number) bodies_.resize(number + 1);
            bodies_[number] = Body(number, pdf.substr(begin, end - begin));
        }
        if (by_offset.empty()) throw Malformed{};
        header_ = pdf.substr(0, by_offset.front().first);
    }

    std::string_view Header() const { return header_; }
    // The view returned is not empty: free numbers, gaps and numbers past the end throw.
    std::string_view Object(std::uint32_t number) const {
        if (number >= bodies_.size() || bodies_[number].empty()) throw Malformed{};
        return bodies_[number];
    }
    // One more than the highest object number, not how many objects exist; callers size their
    // tables by it and index them by number.
    std::uint32_t Count() const { return static_cast<std::uint32_t>(bodies_.size()); }
    bool Has(std::uint32_t number) const { return number < bodies_.size() && !bodies_[number].empty(); }
    // The trailer's reference under key, 0 when it has none.
    std::uint32_t TrailerReference(std::string_view key) const {
        const auto entries = Entries(trailer_);
        const Entry* e = Find(entries, key);
        return e ? ReferenceOf(trailer_, e) : 0;
    }

  private:
    // What lies between "N G obj" and "endobj".
    static std::string_view Body(std::uint32_t number, std::string_view object) {
        // The first "obj" belongs to the object's own opening line, and what precedes it must be
        // just the number and generation. The number has to agree with the table's.
        const std::size_t obj = object.find("obj");
        if (obj == std::string_view::npos) throw Malformed{};
        const auto head = Tokens(object.substr(0, obj));
        if (head.size() != 2 || Unsigned(head[0].text) != number) throw Malformed{};
        std::string_view body = object.substr(obj + 3);
        while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
        if (!body.ends_with("endobj")) throw Malformed{};
        body.remove_suffix(6);
        while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
        while (!body.empty() && IsSpace(body.front())) body.remove_prefix(1);
        if (body.empty()) throw Malformed{};
        return body;
    }

    // Header, bodies and trailer are views into the PDF given to the constructor, which must
    // outlive this object.
    std::string_view header_;
    // By object number; empty where the part has no such object.
    std::vector<std::string_view> bodies_;
    std::vector<Token> trailer_;
};

// The pages under a node of the page tree, in order; a node's own attributes would be inherited by
// its pages, and are refused: the joined tree could not keep them.
void CollectPages(const Part& part, std::uint32_t node, std::vector<std::uint32_t>& pages, int depth) {
    // Also ends the walk when a node leads back to itself.
    if (depth > 32) throw Malformed{};
    const auto tokens = Tokens(part.Object(node));
    const auto entries = Entries(tokens);
    const Entry* type = Find(entries, "/Type");
    if (!type) throw Malformed{};
    if (tokens[type->first].text == "/Page") {
        pages.push_back(node);
        return;
    }
    if (tokens[type->first].text != "/Pages") throw Malformed{};
    for (const Entry& e : entries)
        if (e.key != "/Type" && e.key != "/Kids" && e.key != "/Count" && e.key != "/Parent")
            throw Malformed{};
    const Entry* kids = Find(entries, "/Kids");
    if (!kids || tokens[kids->first].kind != Kind::kArrayOpen) throw Malformed{};
    for (std::size_t k = kids->first; k <= kids->last; ++k)
        if (IsReference(tokens, k)) CollectPages(part, Unsigned(tokens[k - 2].text), pages, depth + 1);
}

// A PDF literal string of these bytes.
std::string LiteralString(std::string_view bytes) {
    // Bytes outside printable ASCII become octal, so 0xF1 is written "\361". Three digits are
    // always given, so that a digit following in the text is not taken as part of the code.
    std::string out = "(";
    for (const char ch : bytes) {
        // Without this a negative char would be widened to a large value and print far more than
        // three octal digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += ch;
        }
    }
    return out + ")";
}

std::string Ref(std::uint32_t number) { return std::to_string(number) + " 0 R"; }

}  // namespace

PdfJoin::PdfJoin(ByteSink& sink, std::string title) : sink_(sink), title_(std::move(title)) {
    // Slot 0 stands for the table's free entry, so the first number NewObject gives is 4.
    offsets_.assign(4, 0);  // 1 the catalog, 2 the page tree's root, 3 the information: written last
}

// All output has to pass through here: written_ is the position that offsets_ and startxref are
// taken from.
void PdfJoin::Write(std::string_view bytes) {
    sink_.Write(bytes);
    written_ += bytes.size();
}

// Reserves a number before its object is written, so that other objects can already refer to it.
std::uint32_t PdfJoin::NewObject() {
    offsets_.push_back(0);
    return static_cast<std::uint32_t>(offsets_.size() - 1);
}

void PdfJoin::BeginObject(std::uint32_t number) {
    // Must be noted before the write, which moves written_ on.
    offsets_[number] = written_;
    Write(std::to_string(number) + " 0 obj\n");
}

void PdfJoin::CloseNode() {
    // Lets Finish call this even when the last node was just closed or no page is waiting.
    if (node_kids_.empty()) return;
    std::string body = "<<\n/Type /Pages\n/Parent 2 0 R\n/Kids [";
    for (const std::uint32_t kid : node_kids_) body += " " + Ref(kid);
    body += " ]\n/Count " + std::to_string(node_kids_.size()) + "\n>>\nendobj\n";
    BeginObject(node_);
    Write(body);
    nodes_.push_back(node_);
    node_kids_.clear();
    // Zero makes the next page reserve a new node.
    node_ = 0;
}

void PdfJoin::Add(std::string_view pdf, std::string_view what) {
    try {
        const Part part(pdf);
        const std::uint32_t catalog = part.TrailerReference("/Root");
        const auto catalog_tokens = Tokens(part.Object(catalog));
        std::vector<std::uint32_t> pages;
        // The temporary list from Entries lives until the end of this statement, so the pointer
        // Find returns into it is still good when ReferenceOf reads it.
        CollectPages(part, ReferenceOf(catalog_tokens, Find(Entries(catalog_tokens), "/Pages")), pages, 0);

        // What the pages draw with, found from them (a page's parent is not followed: the joined
        // document has its own tree), and the number each takes here.
        std::vector<std::uint32_t> renumbered(part.Count(), 0);
        std::vector<bool> shared(part.Count(), false);
        std::vector<std::uint32_t> pending(pages.begin(), pages.end());
        // Marked when an object is queued, not when it is read, so that objects referring to each
        // other do not loop.
        std::vector<bool> wanted(part.Count(), false);
        for (const std::uint32_t page : pages) wanted[page] = true;
        while (!pending.empty()) {
            const std::uint32_t number = pending.back();
            pending.pop_back();
            std::size_t stream_at = 0;
            const std::string_view body = part.Object(number);
            const auto tokens = Tokens(body, &stream_at);
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                if (!IsReference(tokens, k)) continue;
                // Following it would lead to the part's page tree and from there to its other
                // nodes.
                if (k >= 3 && tokens[k - 3].kind == Kind::kName && tokens[k - 3].text == "/Parent") continue;
                const std::uint32_t target = Unsigned(tokens[k - 2].text);
                if (!part.Has(target)) throw Malformed{};
                if (!wanted[target]) {
                    wanted[target] = true;
                    pending.push_back(target);
                }
            }
        }
        // Only before anything else is written; its length counts in the offsets that follow.
        if (written_ == 0) Write(part.Header());
        std::vector<std::uint32_t> copied;
        for (std::uint32_t number = 0; number < part.Count(); ++number) {
            if (!wanted[number]) continue;
            // A dictionary that refers to nothing, as a font: one copy serves every part.
            const std::string_view body = part.Object(number);
            std::size_t stream_at = 0;
            const auto tokens = Tokens(body, &stream_at);
            const bool plain =
                stream_at == std::string_view::npos && !tokens.empty() && tokens[0].kind == Kind::kDictOpen &&
                std::none_of(tokens.begin(), tokens.end(),
                             [](const Token& t) { return t.kind == Kind::kKeyword && t.text == "R"; });
            if (plain) {
                // Bodies are compared byte for byte, so a dictionary that differs only in spacing
                // gets its own copy.
                const auto known = std::find(font_bodies_.begin(), font_bodies_.end(), body);
                if (known != font_bodies_.end()) {
                    renumbered[number] =
                        font_numbers_[static_cast<std::size_t>(known - font_bodies_.begin())];
                    // Not added to copied: the object under that number is already written, or
                    // queued in this same call.
                    continue;
                }
                // The limit bounds both the memory kept and the search above. Once it is reached,
                // new dictionaries are copied for each part.
                if (font_bodies_.size() < 64) {
                    renumbered[number] = NewObject();
                    font_bodies_.emplace_back(body);
                    font_numbers_.push_back(renumbered[number]);
                    shared[number] = true;
                    copied.push_back(number);
                    continue;
                }
            }
            renumbered[number] = NewObject();
            copied.push_back(number);
        }

        // The pages join the tree in their order; each node is written once full.
        std::vector<std::uint32_t> parent_of(part.Count(), 0);
        // All numbers are given before any body is written, so references may point forward. A
        // first part of 600 pages fills one node with 512 and leaves 88 in an open one, which the
        // next part goes on filling.
        for (const std::uint32_t page : pages) {
            if (node_ == 0) node_ = NewObject();
            parent_of[page] = node_;
            node_kids_.push_back(renumbered[page]);
            ++pages_;
            // The node goes out before its pages do, which is fine because readers find objects
            // through the table.
            if (node_kids_.size() == kNodePages) CloseNode();
        }

        for (const std::uint32_t number : copied) {
            const std::string_view body = part.Object(number);
            std::size_t stream_at = 0;
            const auto tokens = Tokens(body, &stream_at);
            std::string text;
            // The end of what has been copied so far. With object 7 renumbered 12, "/Font 7 0 R"
            // is copied up to the 7, "12 0 R" is added, and from moves past the old R.
            std::size_t from = 0;
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                if (!IsReference(tokens, k)) continue;
                const bool parent =
                    k >= 3 && tokens[k - 3].kind == Kind::kName && tokens[k - 3].text == "/Parent";
                // A page's parent becomes its node in the joined tree. An object with a "/Parent"
                // that is not one of the pages has 0 here and is refused.
                const std::uint32_t target =
                    parent ? parent_of[number] : renumbered[Unsigned(tokens[k - 2].text)];
                if (target == 0) throw Malformed{};
                text.append(body.substr(from, tokens[k - 2].begin - from));
                text += Ref(target);
                from = tokens[k].end;
            }
            // Carries the rest over unchanged, stream data included, as the tokens stopped at its
            // keyword.
            text.append(body.substr(from));
            text += "\nendobj\n";
            BeginObject(renumbered[number]);
            Write(text);
        }

        if (info_.empty()) {
            const std::uint32_t info = part.TrailerReference("/Info");
            const std::string title = LiteralString(PdfCodePage(title_));
            if (info == 0) {
                info_ = "<<\n/Title " + title + "\n>>";
            } else {
                const std::string_view body = part.Object(info);
                const auto tokens = Tokens(body);
                const auto entries = Entries(tokens);
                if (const Entry* e = Find(entries, "/Title")) {
                    // Only the value's tokens are cut out and replaced; the text on both sides
                    // stays as it was.
                    info_ = std::string(body.substr(0, tokens[e->first].begin)) + title +
                            std::string(body.substr(tokens[e->last].end));
                } else {
                    // The token after the last value is the closing ">>"; with no entries it is
                    // token 1, right after the opening one. Entries has already made sure that it
                    // exists.
                    const std::size_t close = tokens[entries.empty() ? 1 : entries.back().last + 1].begin;
                    info_ = std::string(body.substr(0, close)) + "/Title " + title + "\n" +
                            std::string(body.substr(close));
                }
            }
        }
    } catch (const Malformed&) {
        throw UserError("No se pudo unir el PDF " + std::string(what) +
                        " al de impresión: no tiene la forma que se esperaba.");
    }
}

void PdfJoin::Finish() {
    if (pages_ == 0) throw UserError("No hay páginas que unir en el PDF de impresión.");
    // Writes the last node, which may hold fewer than kNodePages pages; it must be in nodes_
    // before the root lists them.
    CloseNode();
    std::string root = "<<\n/Type /Pages\n/Kids [";
    for (const std::uint32_t node : nodes_) root += " " + Ref(node);
    // The count is of pages, not of the nodes listed above it.
    root += " ]\n/Count " + std::to_string(pages_) + "\n>>\nendobj\n";
    BeginObject(2);
    Write(root);
    BeginObject(1);
    Write("<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n");
    BeginObject(3);
    Write(info_ + "\nendobj\n");

    // Taken before the table is written, since startxref must give where the table begins.
    const std::uint64_t xref = written_;
    // offsets_ includes slot 0, so its size is one above the highest number: with objects 1 to 9
    // the table covers "0 10".
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f\r\n";
    Write(table);
    table.clear();
    for (std::size_t k = 1; k < offsets_.size(); ++k) {
        char entry[24];
        // Exactly 20 bytes with the two line-end characters, the fixed width that readers, Part
        // among them, step by.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                      static_cast<unsigned long long>(offsets_[k]));
        table += entry;
        // Sent in pieces so that the table's text does not grow with the number of objects.
        if (table.size() >= 64 * 1024) {
            Write(table);
            table.clear();
        }
    }
    table += "trailer\n<<\n/Root 1 0 R\n/Info 3 0 R\n/Size " + std::to_string(offsets_.size()) +
             "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Write(table);
}
