#include "configurar/SettingsFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "common/TextEncoding.h"
#include "common/UserError.h"

namespace {

// The bytes of a text with letter case folded, one at a time. Every folding keeps the byte count
// (a two-byte letter becomes a two-byte letter), so folded texts are as long as the originals.
class FoldedBytes {
  public:
    explicit FoldedBytes(std::string_view text) : text_(text) {}

    // The next folded byte, or -1 at the end.
    int Next() {
        if (pending_ >= 0) {
            const int b = pending_;
            pending_ = -1;
            return b;
        }
        if (at_ >= text_.size()) return -1;
        const auto c = static_cast<unsigned char>(text_[at_++]);
        if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
        if ((c == 0xC3 || c == 0xC5) && at_ < text_.size()) {
            const auto d = static_cast<unsigned char>(text_[at_]);
            if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) {  // À..Þ except ×
                ++at_;
                pending_ = d + 0x20;
                return c;
            }
            if (c == 0xC5 && (d == 0xA0 || d == 0x92 || d == 0xBD)) {  // Š Œ Ž
                ++at_;
                pending_ = d + 1;
                return c;
            }
            if (c == 0xC5 && d == 0xB8) {  // Ÿ becomes ÿ, U+00FF
                ++at_;
                pending_ = 0xBF;
                return 0xC3;
            }
        }
        return c;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    int pending_ = -1;
};

std::uint32_t FoldedHash(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    FoldedBytes bytes(text);
    for (int b = bytes.Next(); b >= 0; b = bytes.Next()) {
        h ^= static_cast<std::uint64_t>(b);
        h *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::string_view NamePart(std::string_view line) { return line.substr(0, line.find('=')); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string FieldLabel(std::string_view name) {
    if (name == kFieldNombre) return "Nombre";
    if (name == kFieldRif) return "Rif";
    if (name == kFieldCodigo) return "Código";
    if (name == kFieldDireccion) return "Dirección fiscal";
    if (name == kFieldTelefono) return "Teléfono";
    return std::string(name);
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

// How an accountant recognises the company: by its code, or by its tab's position when the code is
// empty or could not be shown on one line.
std::string DescribeCompany(const SettingsPage& page, int index) {
    const auto codeField = FindField(page, kFieldCodigo);
    const std::string code = codeField ? page.FieldText(*codeField) : std::string();
    if (!code.empty() && IsValidUtf8(code) && !HasControlCharacter(code)) {
        return "la empresa «" + code + "»";
    }
    return "la empresa n.º " + std::to_string(index + 1) + " (sin código)";
}

// The offending character as the user can find it: the character and its code point, since some
// (controls, invisible spaces) show nothing by themselves.
std::string DescribeCharacter(std::string_view offending) {
    char32_t cp;
    if (offending.empty() || DecodeUtf8(offending, 0, cp) != offending.size()) return "un carácter no válido";
    const std::string code = CodePointName(cp);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return std::string("un carácter de control (") + code + ")";
    return "el carácter «" + std::string(offending) + "» (" + code + ")";
}

// Every value must come back from the file as it went in: one line of code page 1252 text.
void CheckPageValues(const SettingsPage& page, const std::string& owner) {
    for (int i = 0; i < page.FieldCount(); ++i) {
        if (!page.FieldIsEdit(i)) continue;
        const std::string text = page.FieldText(i);
        const std::string where = "No se puede guardar la configuración: el campo «" +
                                  FieldLabel(page.FieldName(i)) + "» de " + owner;
        if (text.find_first_of("\r\n") != std::string::npos) {
            throw UserError(where + " tiene un salto de línea. El valor debe ocupar una sola línea.");
        }
        if (text.find('\0') != std::string::npos) {
            throw UserError(where + " tiene un carácter nulo, que el archivo de configuración no admite.");
        }
        std::string offending;
        if (!Utf8ToCp1252(text, &offending)) {
            throw UserError(where + " tiene " + DescribeCharacter(offending) +
                            ", que el archivo de configuración no admite. Cámbielo y vuelva a guardar.");
        }
    }
}

}  // namespace

// Open addressing over the lines that hold "=": one slot per distinct folded name, pointing at the
// first line with that name. Each slot keeps the name's hash in its high half and line + 1 in its low
// half (0 marks a free slot).
struct SettingsList::Index {
    std::vector<std::uint64_t> slots;
    std::size_t used = 0;
    bool linear = false;  // more lines than the slots can number: look up by scanning
    // companies[i]: some line begins with CompanyPrefix(i). Larger indices are answered by scanning.
    std::vector<bool> companies;

    std::size_t Find(const SettingsList& list, std::string_view name, std::uint32_t hash) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
            const std::uint64_t slot = slots[pos];
            if (slot == 0) return pos;
            if (static_cast<std::uint32_t>(slot >> 32) == hash &&
                FoldsEqual(NamePart(list.Line((slot & 0xFFFFFFFFu) - 1)), name)) {
                return pos;
            }
        }
    }

    void Grow() {
        std::vector<std::uint64_t> old(slots.size() * 2, 0);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t pos = static_cast<std::uint32_t>(slot >> 32) & mask;
            while (slots[pos] != 0) pos = (pos + 1) & mask;
            slots[pos] = slot;
        }
    }
};

SettingsList SettingsList::FromText(std::string text) {
    // Every break becomes one "\n", in place: CR LF, lone CR and lone LF alike.
    std::size_t w = text.find('\r');
    if (w != std::string::npos) {
        for (std::size_t r = w; r < text.size(); ++r) {
            const char c = text[r];
            if (c == '\r') {
                text[w++] = '\n';
                if (r + 1 < text.size() && text[r + 1] == '\n') ++r;
            } else {
                text[w++] = c;
            }
        }
        text.resize(w);
    }
    if (!text.empty() && text.back() != '\n') text.push_back('\n');

    SettingsList list;
    list.text_ = std::move(text);
    const std::string& t = list.text_;
    list.starts_.reserve(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')));
    for (std::size_t at = 0; at < t.size(); at = t.find('\n', at) + 1) list.starts_.push_back(at);
    return list;
}

SettingsList SettingsList::FromFileBytes(std::string_view bytes) {
    return FromText(Cp1252ToUtf8(bytes.substr(0, bytes.find('\0'))));
}

void SettingsList::Append(std::string_view line) {
    starts_.push_back(text_.size());
    text_.append(line);
    text_.push_back('\n');
    index_.reset();
}

std::string_view SettingsList::Line(std::size_t i) const {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    return std::string_view(text_).substr(starts_[i], end - 1 - starts_[i]);
}

const SettingsList::Index& SettingsList::GetIndex() const {
    if (index_) return *index_;
    auto index = std::make_shared<Index>();

    if (starts_.size() >= 0xFFFFFFFFu) {
        index->linear = true;
    } else {
        index->slots.assign(16, 0);
        for (std::size_t i = 0; i < starts_.size(); ++i) {
            const std::string_view line = Line(i);
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view name = line.substr(0, eq);
            const std::uint32_t hash = FoldedHash(name);
            const std::size_t pos = index->Find(*this, name, hash);
            if (index->slots[pos] != 0) continue;  // an earlier line has this name: it wins
            index->slots[pos] = (static_cast<std::uint64_t>(hash) << 32) | (i + 1);
            if (++index->used * 2 > index->slots.size()) index->Grow();
        }
    }

    // A line gives the indices whose ZeroPad3 its digits after "empresa" begin with: the first three
    // digits, and every longer run of them that does not start with 0. Each line gives at most eight
    // indices up to INT_MAX, so a load that probes upwards from 0 never gets past 8 per line; that
    // many bits answer all its probes.
    std::size_t companyLines = 0;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        if (Line(i).starts_with(kCompanyPrefix)) ++companyLines;
    }
    const std::uint64_t size = std::min<std::uint64_t>(8 * static_cast<std::uint64_t>(companyLines) + 1,
                                                       static_cast<std::uint64_t>(INT_MAX));
    index->companies.assign(static_cast<std::size_t>(size), false);
    for (std::size_t i = 0; i < starts_.size() && companyLines > 0; ++i) {
        const std::string_view line = Line(i);
        if (!line.starts_with(kCompanyPrefix)) continue;
        const std::string_view digits = line.substr(kCompanyPrefix.size());
        if (digits.size() < 3 || !IsDigit(digits[0]) || !IsDigit(digits[1]) || !IsDigit(digits[2])) continue;
        std::uint64_t value = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
        if (value < size) index->companies[value] = true;
        if (digits[0] == '0') continue;
        for (std::size_t k = 3; k < digits.size() && IsDigit(digits[k]); ++k) {
            value = value * 10 + (digits[k] - '0');
            if (value >= size) break;
            index->companies[value] = true;
        }
    }

    index_ = std::move(index);
    return *index_;
}

std::string SettingsList::FindSettingLine(std::string_view key) const {
    const Index& index = GetIndex();
    if (index.linear) {
        for (std::size_t i = 0; i < starts_.size(); ++i) {
            const std::string_view line = Line(i);
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && FoldsEqual(line.substr(0, eq), key)) return std::string(line);
        }
        return {};
    }
    const std::uint64_t slot = index.slots[index.Find(*this, key, FoldedHash(key))];
    if (slot == 0) return {};
    return std::string(Line((slot & 0xFFFFFFFFu) - 1));
}

bool SettingsList::HasCompanyEntries(int index) const {
    const Index& built = GetIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < built.companies.size()) {
        return built.companies[static_cast<std::size_t>(index)];
    }
    const std::string needle = CompanyPrefix(index);
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        if (Line(i).starts_with(needle)) return true;
    }
    return false;
}

bool FoldsEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    FoldedBytes x(a), y(b);
    for (int c = x.Next(); c >= 0; c = x.Next()) {
        if (c != y.Next()) return false;
    }
    return true;
}

std::string SettingsFilePath(std::string_view programDir) {
    return std::string(programDir) + std::string(kSettingsFileName);
}

std::string ZeroPad3(int n) {
    // Through a wider type, so that INT_MIN has a magnitude too.
    const long long wide = n;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return wide < 0 ? "-" + digits : digits;
}

std::string CompanyPrefix(int index) { return std::string(kCompanyPrefix) + ZeroPad3(index); }

void LoadPageFields(const SettingsList& list, SettingsPage& page, std::string_view prefix) {
    for (int i = 0; i < page.FieldCount(); ++i) {
        const std::string name = page.FieldName(i);
        const std::string line = list.FindSettingLine(std::string(prefix) + "_" + name);
        const std::size_t eq = line.find('=');
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (name == kFieldCodigo) page.SetCaption(value);
        if (page.FieldIsEdit(i)) page.SetFieldText(i, value);
    }
}

void SavePageFields(SettingsList& list, const SettingsPage& page, std::string_view prefix) {
    for (int i = 0; i < page.FieldCount(); ++i) {
        const std::string value = page.FieldIsEdit(i) ? page.FieldText(i) : std::string();
        list.Append(std::string(prefix) + "_" + page.FieldName(i) + "=" + value);
    }
}

int LoadConfigurationText(std::string_view fileBytes, SettingsPages& pages) {
    const SettingsList list = SettingsList::FromFileBytes(fileBytes);
    LoadPageFields(list, pages.GeneralPage(), kGeneralPrefix);
    pages.LoadGeneralLines(list);
    int index = 0;
    for (; list.HasCompanyEntries(index); ++index) {
        while (pages.CompanyCount() <= index) pages.AppendCompanyPage();
        LoadPageFields(list, pages.CompanyPage(index), CompanyPrefix(index));
        if (index == INT_MAX) return index;
    }
    return index;
}

std::string SaveConfigurationBytes(SettingsPages& pages) {
    // Everything is checked before the first byte is produced, so a failed save writes nothing.
    CheckPageValues(pages.GeneralPage(), "la configuración general");
    for (int i = 0; i < pages.CompanyCount(); ++i) {
        CheckPageValues(pages.CompanyPage(i), DescribeCompany(pages.CompanyPage(i), i));
    }

    SettingsList list;
    SavePageFields(list, pages.GeneralPage(), kGeneralPrefix);
    pages.SaveGeneralLines(list);
    for (int i = 0; i < pages.CompanyCount(); ++i) {
        SavePageFields(list, pages.CompanyPage(i), CompanyPrefix(i));
    }

    std::string bytes;
    for (std::size_t i = 0; i < list.LineCount(); ++i) {
        std::string offending;
        const auto encoded = Utf8ToCp1252(list.Line(i), &offending);
        if (!encoded) {  // only a field name can get here: the values were checked above
            throw UserError("No se puede guardar la configuración: la línea «" + std::string(list.Line(i)) +
                            "» tiene " + DescribeCharacter(offending) +
                            ", que el archivo de configuración no admite.");
        }
        bytes += *encoded;
        bytes += "\r\n";
    }
    return bytes;
}
