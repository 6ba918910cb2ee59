// The certificates' numbering when runs meet: two command lines at once, a command line and the
// window's way in (CertificateBatch, in this process), several inputs in one run. Every number is
// given once, and no log line or name is lost.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comprobantes/CertificateBatch.h"
#include "comprobantes/SemicolonCsv.h"
#include "fiscal/Rif.h"
#include "tests/IvaSheet.h"
#include "tests/TempFolderTest.h"
#include "tests/tools/RunProgram.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

// A RIF with its check digit right, so that the review passes it: letter, 8 digits from n, check.
std::string Rif(char letter, int n) {
    std::string rif = letter + std::to_string(10000000 + n);
    return rif + std::to_string(RifCheckDigit(rif + "0"));
}

const std::string kIslrHeader =
    "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
    "PorcentajeRetencion\tNombreRetenido\n";

class NumberingRuns : public TempFolderTest {
  protected:
    // A test that stopped early waits for the programs it left running: they hold files in the
    // folder about to be removed.
    void TearDown() override {
        for (const StartedProgram& p : running_) WaitForProgram(p);
        TempFolderTest::TearDown();
    }
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directory(Utf8Path(Path("io")));
        fs::create_directory(Utf8Path(Path("salida")));
        WriteFile(Path("Morvak_Anexo.ini"),
                  "generales_General=\r\n"
                  "empresa000_nombre=Distribuidora Morvak, C.A.\r\nempresa000_rif=J308554839\r\n"
                  "empresa000_codigo=DM\r\nempresa000_direccion=Av. Urdaneta, Caracas\r\n"
                  "empresa000_telefono=0212-5551234\r\n");
    }

    // Starts program (morvak-retenciones or morvak-iva) as run k, with its own standard streams, for
    // the company and November 2026 (only the company when with_period is false).
    StartedProgram Start(const std::string& program, std::vector<std::string> args, int k,
                         const std::string& stdin_bytes = "", bool with_period = true) {
        if (with_period) args.insert(args.begin(), {"--empresa", "DM", "--mes", "11", "--ano", "2026"});
        args.insert(args.begin(), {"--config", Path("Morvak_Anexo.ini")});
        const std::string in = Path("io/in" + std::to_string(k));
        WriteFile(in, stdin_bytes);
        const StartedProgram started =
            StartProgram(std::string(MORVAK_BIN_DIR) + "/" + program + MORVAK_EXE_SUFFIX, args, in,
                         Path("io/out" + std::to_string(k)), Path("io/err" + std::to_string(k)));
        if (started.id == -1) ADD_FAILURE() << "cannot start " << program;
        running_.push_back(started);
        return started;
    }
    Outcome Wait(StartedProgram started, int k) {
        Outcome o;
        if (started.id == -1) return o;
        std::erase_if(running_, [&](const StartedProgram& p) { return p.id == started.id; });
        o.status = WaitForProgram(started);
        o.err = ReadFile(Path("io/err" + std::to_string(k)));
        return o;
    }

    // An ISLR month of three beneficiaries, from RIF number first on, with their names.
    std::string IslrTable(int first) {
        std::string text = kIslrHeader;
        for (int i = 0; i < 3; ++i)
            text += Rif('V', first + i) + "\t" + std::to_string(first + i + 1) + "\t" +
                    std::to_string(first + i + 1) + "\t05/11/2026\t001\t1000\t3\tBeneficiario " +
                    std::to_string(first + i) + "\n";
        return text;
    }

    // The log's lines: per tax, each number's beneficiaries (a number given twice has two).
    std::map<std::string, std::map<std::string, std::set<std::string>>> LogNumbers() {
        std::map<std::string, std::map<std::string, std::set<std::string>>> out;
        const auto records =
            ParseSemicolonCsv(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), "de comprobantes");
        for (std::size_t i = 1; i < records.size(); ++i)
            out[records[i].size() > 8 ? records[i][8] : "ISLR"][records[i][1]].insert(records[i][4]);
        return out;
    }
    std::set<std::string> KnownNames() {
        std::set<std::string> out;
        for (const auto& r :
             ParseSemicolonCsv(ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")), "de beneficiarios"))
            out.insert(r[0] + "=" + (r.size() > 1 ? r[1] : ""));
        return out;
    }

    std::vector<StartedProgram> running_;
};

// Each number's beneficiaries are one, the numbers are 1 to count with none missing, and every
// beneficiary expected has one.
void ExpectEachNumberOnce(const std::map<std::string, std::set<std::string>>& numbers,
                          const std::string& period, const std::set<std::string>& beneficiaries) {
    std::set<std::string> numbered;
    for (const auto& [number, rifs] : numbers) {
        EXPECT_EQ(rifs.size(), 1u) << number << " given to " << *rifs.begin() << " and " << *rifs.rbegin();
        numbered.insert(rifs.begin(), rifs.end());
    }
    EXPECT_EQ(numbered, beneficiaries);
    std::set<std::string> expected;
    for (std::size_t n = 1; n <= beneficiaries.size(); ++n) {
        const std::string digits = std::to_string(n);
        expected.insert(period + std::string(8 - digits.size(), '0') + digits);
    }
    std::set<std::string> given;
    for (const auto& entry : numbers) given.insert(entry.first);
    EXPECT_EQ(given, expected);
}

TEST_F(NumberingRuns, TwoCommandLinesAtOnceGiveEachNumberOnceAndLoseNoLineOrName) {
    std::set<std::string> beneficiaries, names;
    for (int round = 0; round < 10; ++round) {
        StartedProgram runs[2];
        for (int k = 0; k < 2; ++k) {
            const int first = round * 100 + k * 10;
            const std::string table = Path("io/mes" + std::to_string(k) + ".txt");
            WriteFile(table, IslrTable(first));
            runs[k] = Start("morvak-retenciones", {"--comprobantes", Path("salida"), table}, k);
            for (int i = 0; i < 3; ++i) {
                beneficiaries.insert(Rif('V', first + i));
                names.insert(Rif('V', first + i) + "=Beneficiario " + std::to_string(first + i));
            }
        }
        for (int k = 0; k < 2; ++k) {
            const Outcome o = Wait(runs[k], k);
            ASSERT_EQ(o.status, 0) << "round " << round << ": " << o.err;
        }
    }
    ExpectEachNumberOnce(LogNumbers()["ISLR"], "202611", beneficiaries);
    std::set<std::string> known = KnownNames();
    known.erase("RIF=Nombre");
    EXPECT_EQ(known, names);
}

TEST_F(NumberingRuns, TwoIvaRunsAtOnceWriteTxtsOfNumbersNoOtherRunGave) {
    using iva_sheet::Cells;
    std::set<std::string> suppliers;
    std::map<std::string, std::string> txt_numbers;  // number to the TXT's supplier
    for (int round = 0; round < 10; ++round) {
        StartedProgram runs[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<Cells> rows = {iva_sheet::kHeader};
            for (int i = 0; i < 2; ++i) {
                const int n = round * 100 + k * 10 + i;
                Cells row = iva_sheet::kGood;
                row[2] = Rif('J', n);
                row[3] = "Proveedor " + std::to_string(n);
                row[4] = "A-" + std::to_string(n);
                row[5] = "00-" + std::to_string(n);
                row[13] = "";
                rows.push_back(row);
                suppliers.insert(row[2]);
            }
            runs[k] = Start("morvak-iva",
                            {"--quincena", "2", "--comprobantes", Path("salida"), "-o",
                             Path("io/q" + std::to_string(k) + ".txt")},
                            k, iva_sheet::Text(rows));
        }
        for (int k = 0; k < 2; ++k) {
            const Outcome o = Wait(runs[k], k);
            ASSERT_EQ(o.status, 0) << "round " << round << ": " << o.err;
            // The TXT's supplier (column 6) and number (column 13) of each line: never another's number.
            const std::string txt = ReadFile(Path("io/q" + std::to_string(k) + ".txt"));
            for (const auto& line : ParseSemicolonCsv(txt, "TXT")) {
                ASSERT_EQ(line.size(), 1u);
                std::vector<std::string> columns;
                std::string cell;
                for (const char c : line[0] + "\t") {
                    if (c != '\t') {
                        cell += c;
                        continue;
                    }
                    columns.push_back(cell);
                    cell.clear();
                }
                ASSERT_GE(columns.size(), 13u) << line[0];
                const auto [it, fresh] = txt_numbers.try_emplace(columns[12], columns[5]);
                EXPECT_TRUE(fresh || it->second == columns[5]) << columns[12] << " in two TXTs";
            }
        }
    }
    const auto log = LogNumbers()["IVA"];
    ExpectEachNumberOnce(log, "202611", suppliers);
    for (const auto& [number, supplier] : txt_numbers) {
        ASSERT_TRUE(log.count(number)) << number;
        EXPECT_EQ(*log.at(number).begin(), supplier) << number;
    }
}

// The window makes its certificates through CertificateBatch, as here, while a command line runs.
TEST_F(NumberingRuns, TheWindowsWayInAndACommandLineAtOnceTakeTurns) {
    std::set<std::string> beneficiaries;
    for (int round = 0; round < 10; ++round) {
        const int cli_first = round * 100, window_first = round * 100 + 50;
        const std::string table = Path("io/mes.txt");
        WriteFile(table, IslrTable(cli_first));
        const StartedProgram run = Start("morvak-retenciones", {"--comprobantes", Path("salida"), table}, 0);
        WithholdingsTable window_table;
        window_table.PasteText(IslrTable(window_first));
        CertificateJob job;
        job.lists_folder = dir_ + "/";
        job.folder = Path("salida");
        job.agent = {"Distribuidora Morvak, C.A.", "J308554839", "", ""};
        job.year = "2026";
        job.month = "11";
        job.issued = "01/12/2026";
        CertificateBatch batch(window_table, job);
        batch.Plan();
        batch.Write();
        const Outcome o = Wait(run, 0);
        ASSERT_EQ(o.status, 0) << "round " << round << ": " << o.err;
        for (int i = 0; i < 3; ++i) {
            beneficiaries.insert(Rif('V', cli_first + i));
            beneficiaries.insert(Rif('V', window_first + i));
        }
    }
    ExpectEachNumberOnce(LogNumbers()["ISLR"], "202611", beneficiaries);
    EXPECT_EQ(KnownNames().size(), beneficiaries.size() + 1);  // and the header
}

TEST_F(NumberingRuns, SeveralInputsInOneRunNumberOneAfterTheOther) {
    auto run = [&](const std::vector<std::string>& args, bool with_period = true) {
        const Outcome o = Wait(Start("morvak-retenciones", args, 0, "", with_period), 0);
        EXPECT_EQ(o.status, 0) << o.err;
    };
    // Two tables of one month: the second goes on from the first's numbers.
    WriteFile(Path("a.txt"), IslrTable(0));
    WriteFile(Path("b.txt"), IslrTable(10));
    run({"--comprobantes", Path("salida"), Path("a.txt"), Path("b.txt")});
    std::set<std::string> november;
    for (const int n : {0, 1, 2, 10, 11, 12}) november.insert(Rif('V', n));
    ExpectEachNumberOnce(LogNumbers()["ISLR"], "202611", november);

    // Two relations of two months in one run: each month's lines stay, and November goes on from
    // what the first run gave.
    std::string october = IslrTable(20);
    for (std::size_t at = october.find("/11/2026"); at != std::string::npos; at = october.find("/11/2026"))
        october.replace(at, 8, "/10/2026");
    WriteFile(Path("oct.txt"), october);
    WriteFile(Path("nov.txt"), IslrTable(30));
    run({"--empresa", "DM", "--mes", "10", "--ano", "2026", "-o", Path("oct.xml"), Path("oct.txt")}, false);
    run({"-o", Path("nov.xml"), Path("nov.txt")});
    // A relation carries no names: these come from the beneficiaries file.
    std::string known = ReadFile(Path("Morvak_Anexo_Beneficiarios.csv"));
    for (const int n : {20, 21, 22, 30, 31, 32})
        known += SemicolonCsvLine({Rif('V', n), "Beneficiario " + std::to_string(n), ""});
    WriteFile(Path("Morvak_Anexo_Beneficiarios.csv"), known);
    run({"--comprobantes", Path("salida"), Path("oct.xml"), Path("nov.xml")}, false);
    std::map<std::string, std::set<std::string>> of_october, of_november;
    const auto numbers = LogNumbers()["ISLR"];
    for (const auto& [number, rifs] : numbers)
        (number.starts_with("202610") ? of_october : of_november)[number] = rifs;
    ExpectEachNumberOnce(of_october, "202610", {Rif('V', 20), Rif('V', 21), Rif('V', 22)});
    for (const int n : {30, 31, 32}) november.insert(Rif('V', n));
    ExpectEachNumberOnce(of_november, "202611", november);
}

// -o and the certificates' folder never write over the program's own files, whatever name leads to
// them; a FIFO or a device in a list's place is refused at once, naming it.
TEST_F(NumberingRuns, TheProgramsOwnFilesAreNeverTargets) {
    WriteFile(Path("mes.txt"), IslrTable(0));
    ASSERT_EQ(
        Wait(Start("morvak-retenciones", {"--comprobantes", Path("salida"), Path("mes.txt")}, 0), 0).status,
        0);
    const std::string settings = ReadFile(Path("Morvak_Anexo.ini"));
    const std::string log = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));
    const std::string names = ReadFile(Path("Morvak_Anexo_Beneficiarios.csv"));
    std::error_code no_link;  // Windows may refuse links to a user without the right
    fs::create_symlink(Utf8Path(Path("Morvak_Anexo_Beneficiarios.csv")), Utf8Path(Path("enlace.xml")),
                       no_link);
    const struct {
        std::string program, target, says;
    } cases[] = {
        {"morvak-retenciones", Path("Morvak_Anexo_Comprobantes.csv"), "el registro de comprobantes"},
        {"morvak-retenciones", Path("Morvak_Anexo.ini"), "el archivo de configuración"},
        {"morvak-retenciones", Path("salida/../Morvak_Anexo_Comprobantes.lock"),
         "el bloqueo de la numeración"},
        {"morvak-retenciones", no_link ? Path("Morvak_Anexo_Beneficiarios.csv") : Path("enlace.xml"),
         "el archivo de beneficiarios"},
        {"morvak-iva", Path("Morvak_Anexo_Comprobantes.csv"), "el registro de comprobantes"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-o", c.target, Path("mes.txt")};
        if (c.program == "morvak-iva") args.insert(args.begin(), {"--quincena", "2"});
        const Outcome o = Wait(Start(c.program, args, 0), 0);
        EXPECT_EQ(o.status, 1) << c.target;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo.ini")), settings);
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), log);
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")), names);
#ifndef _WIN32
    // A FIFO would make the run wait for ever for a writer that never comes.
    for (const std::string name : {"Morvak_Anexo_Comprobantes.csv", "Morvak_Anexo_Beneficiarios.csv"}) {
        fs::rename(Utf8Path(Path(name)), Utf8Path(Path(name + ".bak")));
        ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
        const Outcome o =
            Wait(Start("morvak-retenciones", {"--comprobantes", Path("salida"), Path("mes.txt")}, 0), 0);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(name), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("no es un archivo común"), std::string::npos) << o.err;
        fs::remove(Utf8Path(Path(name)));
        fs::rename(Utf8Path(Path(name + ".bak")), Utf8Path(Path(name)));
    }
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), log);
#endif
}

}  // namespace
