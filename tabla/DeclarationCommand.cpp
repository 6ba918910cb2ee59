/*
 * Turns a program's arguments into a checked command in two steps. ReadDeclarationOptions sorts
 * them into raw texts, flags and inputs, refusing what is unknown, repeated or lacks its value.
 * CheckedDeclarationCommand then takes that result, judges the values and their combinations, and
 * fills in the proposed period where none was given. Both report a mistake by throwing UsageError
 * with a Spanish text, so a caller gets either a complete result or none. The program's own
 * options are written through the pointers in its OwnOption list, outside the returned struct, and
 * so may already be set when a later argument throws.
 */
#include "tabla/DeclarationCommand.h"

#include <algorithm>

namespace {

// The value of a value-taking option, from "--x=VALUE" or the next argument.
std::string TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                      std::optional<std::string_view> inline_value) {
    // An empty inline value still counts as given: "--rif=" yields an empty text here, not the
    // missing-value error.
    if (inline_value) return std::string(*inline_value);
    if (i + 1 >= args.size()) throw UsageError("Falta el valor de la opción " + std::string(name) + ".");
    // Advancing the caller's index keeps the reading loop from taking the value for an input. The
    // value is taken as it stands, even when it starts with a dash.
    return args[++i];
}

// True for an empty text, so callers test the length as well.
bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Periodo is the year's text followed by the month's: "5" or "13" would make a period SENIAT
// cannot read, so only a real month is taken, always written with two digits.
std::string CheckedMonth(std::string_view text) {
    // At most two digits reach std::stoi, so it can neither throw nor overflow; anything else
    // becomes 0 and falls into the refusal below.
    const bool digits = (text.size() == 1 || text.size() == 2) && AllDigits(text);
    const int month = digits ? std::stoi(std::string(text)) : 0;
    if (month < 1 || month > 12) {
        throw UsageError(
            "La opción --mes admite un mes del 1 al 12, con o sin cero a la izquierda "
            "(5 o 05); se recibió \"" +
            std::string(text) + "\".");
    }
    // The braces build a string of two characters: 5 gives '0' and '5', 12 gives '1' and '2'.
    return {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
}

std::string CheckedYear(std::string_view text) {
    if (text.size() != 4 || !AllDigits(text)) {
        throw UsageError("La opción --ano admite un año de cuatro cifras (por ejemplo 2026); se recibió \"" +
                         std::string(text) + "\".");
    }
    return std::string(text);
}

}  // namespace

DeclarationOptions ReadDeclarationOptions(const std::vector<std::string>& args,
                                          std::span<const OwnOption> own) {
    DeclarationOptions options;
    // The optional's state marks a repeat, not its text, so "--hoja=" followed by "--hoja X" is
    // refused too.
    auto set_once = [](std::optional<std::string>& slot, std::string value, std::string_view name) {
        if (slot) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
        slot = std::move(value);
    };
    auto flag_once = [](bool& flag, std::string_view name, std::optional<std::string_view> inline_value) {
        if (inline_value) throw UsageError("La opción " + std::string(name) + " no lleva valor.");
        if (flag) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
        flag = true;
    };
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is an input, standard input, not an option. After "--" even a name such as
        // "-datos.csv" lands here.
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            if (!options.input) options.input = std::string(arg);
            options.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Returns at once: later arguments go unread, but a mistake before this one has already
        // thrown.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inline_value;
        // Only long options are split, and at the first '=': "--hoja=a=b" gives the value "a=b",
        // while "-o=x" stays whole and matches no common option.
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inline_value = arg.substr(eq + 1);
            }
        }
        std::optional<std::string>* slot = name == "--rif"            ? &options.rif
                                           : name == "--empresa"      ? &options.company
                                           : name == "--config"       ? &options.config
                                           : name == "--mes"          ? &options.month
                                           : name == "--ano"          ? &options.year
                                           : name == "-o"             ? &options.output
                                           : name == "--formato"      ? &options.format
                                           : name == "--hoja"         ? &options.sheet
                                           : name == "--comprobantes" ? &options.certificates
                                                                      : nullptr;
        bool* flag = name == "--revisar"    ? &options.review_only
                     : name == "--estricto" ? &options.strict
                     : name == "--corregir" ? &options.correct
                                            : nullptr;
        // The program's own options are searched only after the common ones, so an own option with
        // a common name would never be reached. One that is not refused must bring a value or flag
        // pointer, because the flag branch below dereferences without a test.
        if (!slot && !flag) {
            const auto it =
                std::find_if(own.begin(), own.end(), [&](const OwnOption& o) { return o.name == name; });
            if (it == own.end())
                throw UsageError("Opción desconocida: " + std::string(arg) +
                                 ". Use --help para ver las opciones.");
            if (!it->refused.empty()) throw UsageError(std::string(it->refused));
            slot = it->value;
            flag = it->flag;
        }
        if (slot) {
            // TakeValue runs before the repeat check, so a repeated option without its value is
            // reported as lacking the value.
            set_once(*slot, TakeValue(args, i, name, inline_value), name);
        } else {
            flag_once(*flag, name, inline_value);
        }
    }
    return options;
}

DeclarationCommand CheckedDeclarationCommand(const DeclarationOptions& options, const CommandShape& shape,
                                             const Period& proposed) {
    // The names bind by position and must follow the member order of DeclarationOptions. Swapping
    // two of the optional texts would still compile and mix up their values.
    const auto& [help, version, rif, company, config, month, year, output, input, format, sheet, certificates,
                 review_only, strict, correct, inputs] = options;
    DeclarationCommand command;
    command.help = help;
    command.version = version;
    // Help and version skip the checks below, so neither needs a RIF.
    if (help || version) return command;
    command.review_only = review_only;
    command.strict = strict;
    command.correct = correct;
    if (rif && company) throw UsageError("Indique --rif o --empresa, no ambos.");
    if (inputs.size() > 1 && !shape.several_inputs)
        throw UsageError("Sobra el argumento \"" + inputs[1] + "\": solo se admite una entrada" +
                         (shape.several_inputs_with.empty()
                              ? std::string(".")
                              : ", salvo con " + std::string(shape.several_inputs_with) + "."));
    if (certificates && certificates->empty())
        throw UsageError("El nombre de la carpeta de --comprobantes está vacío.");
    if (certificates && review_only)
        throw UsageError("Con --revisar no se hace nada: quite --revisar o --comprobantes.");
    // A relation file names its own agent and period; the options, when given, take their place.
    const std::string_view input_name = input ? std::string_view(*input) : std::string_view("-");
    const bool relation_input = IsRelationInput(input_name, format ? std::string_view(*format) : "");
    if (relation_input && !rif && !company) command.rif_from_input = true;
    // Several inputs: each must bring its own RIF when none is given.
    bool all_relations = relation_input;
    // With no inputs the loop does nothing and the answer for "-" stands. With "a.xml" and "b.csv"
    // it turns false, and a RIF or company is then required.
    for (const std::string& each : inputs)
        all_relations = all_relations && IsRelationInput(each, format.value_or(""));
    if (!rif && !company && !all_relations)
        throw UsageError(
            "Falta --rif o --empresa: indique el RIF del agente de retención o el código de "
            "su empresa.");
    if (config && !company && !certificates && !shape.papers)
        throw UsageError("La opción --config solo tiene sentido con " + std::string(shape.config_with) + ".");
    if (config && config->empty()) throw UsageError("El nombre del archivo de --config está vacío.");
    if (output && output->empty()) throw UsageError("El nombre del archivo de -o está vacío.");
    if (output && review_only) throw UsageError("Con --revisar no se escribe ningún archivo: quite -o.");
    if (rif) command.rif = *rif;
    command.company = company;
    if (config) command.config = *config;
    // The proposed period goes in first and each given part replaces its own half: "--mes 3" alone
    // gives month "03" with the proposed year.
    command.period = proposed;
    if (month) command.period.month = CheckedMonth(*month);
    command.period_from_input = {relation_input && !year, relation_input && !month};
    if (year) command.period.year = CheckedYear(*year);
    if (input) command.input = *input;
    if (output) command.output = *output;
    if (format) {
        static const std::vector<std::string_view> kFormats = {"xlsx", "xlsm", "ods", "csv",
                                                               "tsv",  "txt",  "xml"};
        // The comparison is exact, so "XML" in capitals is refused.
        if (std::find(kFormats.begin(), kFormats.end(), *format) == kFormats.end()) {
            throw UsageError("La opción --formato admite xlsx, ods, csv, tsv o xml; se recibió \"" + *format +
                             "\".");
        }
        command.format = *format;
    }
    if (sheet && sheet->empty()) throw UsageError("El nombre de la hoja de --hoja está vacío.");
    if (sheet) command.sheet = *sheet;
    // Without inputs the command keeps its default "-", in step with command.input.
    if (!inputs.empty()) command.inputs = inputs;
    if (certificates) command.certificates = *certificates;
    return command;
}

bool IsRelationInput(std::string_view input, std::string_view format) {
    // A given format outweighs the extension: "a.xml" with "csv" is no relation file, and "-" with
    // "xml" is one.
    if (!format.empty()) return format == "xml";
    return input.size() > 4 && std::equal(input.end() - 4, input.end(), ".xml", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}
