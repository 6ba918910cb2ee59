// One month's (or fortnight's) totals wherever they are shown: the window's status line, the command
// line's review run as a user runs it, and the certificates the command line makes, to the cent.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "comprobantes/SemicolonCsv.h"
#include "configurar/ui/Configurar.h"
#include "fiscal/Decimal.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Clipboard.h"
#include "platform/Today.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tests/IvaSheet.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/tools/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// The rows pasted and written to files below follow this column order, tab between cells and
// "\r\n" at the end. Percentages in them use a decimal point, as in 1.25.
const std::string kIslrHeader =
    "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
    "PorcentajeRetencion\tNombreRetenido\r\n";

// One company, whose code CE01 is the one Run passes as --empresa. Change the two together, or the
// programs are asked for a company the settings do not hold.
const std::string kCompany =
    "generales_General=\r\nempresa000_nombre=Comercial Este, C.A.\r\nempresa000_rif=J308554839\r\n"
    "empresa000_codigo=CE01\r\nempresa000_direccion=Av. Urdaneta, Caracas\r\n"
    "empresa000_telefono=0212-5551234\r\n";

// What a finished program leaves behind. The status stays -1 when the program could not be
// started.
struct Ran {
    int status = -1;
    std::string err;
};

// The windows live in this process and take their text from clipboard_; the command-line programs
// are separate processes that share only the settings file and the files written for them.
class MonthTotals : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Holds in this process only: a started program does not see it, and gets its month and
        // year as arguments.
        SetTodayProvider([] { return CalendarDate{2026, 12, 15}; });
        // The lambda reads clipboard_ at each call, so a test only assigns the member before it
        // clicks. It holds this fixture's address, which is why TearDown has to clear it.
        SetClipboardTextProvider([this] { return clipboard_; });
    }
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
    }
    // The program as a user runs it, with the window's settings file.
    Ran Run(const std::string& program, std::vector<std::string> args) {
        // The shared options go in front, so a caller's own options and its file name stay last:
        // {"--revisar", file} becomes --config … --ano 2026 --revisar file.
        args.insert(args.begin(), {"--config", Utf8Of(SettingsPath()), "--empresa", "CE01", "--mes", "11",
                                   "--ano", "2026"});
        // An empty input file: a program that reads its standard input meets the end at once
        // instead of waiting.
        WriteFile(Path("stdin"), "");
        const StartedProgram started =
            StartProgram(std::string(MORVAK_BIN_DIR) + "/" + program + MORVAK_EXE_SUFFIX, args, Path("stdin"),
                         Path("stdout"), Path("stderr"));
        Ran ran;
        // ASSERT macros need a function returning void, so the failure is added by hand and the
        // default result goes back.
        if (started.id == -1) {
            ADD_FAILURE() << "cannot start " << program;
            return ran;
        }
        // Waiting comes first: until the program ends, its error file may be incomplete.
        ran.status = WaitForProgram(started);
        ran.err = ReadFile(Path("stderr"));
        return ran;
    }
    // A fresh log and folder for each month's certificates.
    std::string FreshCertificates() {
        // Neither removal minds a missing target, so the first month works like the rest. Without
        // a new log LoggedWithheld would add the earlier months too.
        fs::remove(Utf8Path(InFolder("Morvak_Anexo_Comprobantes.csv")));
        fs::remove_all(Utf8Path(Path("salida")));
        fs::create_directory(Utf8Path(Path("salida")));
        return Path("salida");
    }
    // The withheld amounts of the log's certificates, added up.
    Hundredths LoggedWithheld() {
        Hundredths sum = 0;
        const auto records = ParseSemicolonCsv(ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv")), "x");
        // Record 0 is the heading, so the sum starts at 1.
        for (std::size_t i = 1; i < records.size(); ++i) {
            std::string plain;
            // From Venezuelan to plain notation: dots are dropped and the comma becomes a point,
            // "1.092,50" giving "1092.50".
            for (char c : records[i][6])
                if (c != '.') plain.push_back(c == ',' ? '.' : c);
            // An unreadable amount spoils the sum, so the comparison fails instead of passing over
            // the certificate.
            sum += ParseHundredths(plain).value_or(-999999);
        }
        return sum;
    }
    // The line of program's standard error that holds text: the status line or the summary.
    static std::string LineWith(const std::string& err, const std::string& program, const std::string& text) {
        std::size_t at = 0;
        while (at < err.size()) {
            const std::size_t end = err.find('\n', at);
            const std::string line = err.substr(at, end - at);
            // Cuts the program's name and the two characters after it: 12 characters for
            // "morvak-iva". What remains can be compared with the window's text.
            if (line.find(text) != std::string::npos) return line.substr(program.size() + 2);
            // A last line without "\n" ends the search here; npos + 1 would wrap to 0 and start it
            // again.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return "(no line with «" + text + "» in: " + err + ")";
    }

    // What the windows find on the clipboard when a paste button is clicked.
    std::string clipboard_;
};

TEST_F(MonthTotals, IslrRetencionIsTheSameOnTheStatusLineTheCommandLineAndTheCertificates) {
    struct Month {
        const char* what;
        // The last two months have the same rows and differ only in this flag: 90,21 against
        // 17,71.
        bool monthly;
        std::string rows;
        // The expected text, worked out by hand. Monthly: 3 × 2000 at 3 % is 180,00, less 107,50
        // leaves 72,50; 62,50 less 44,79 leaves 17,71; together 90,21.
        const char* retencion;
    } months[] = {
        {"a code with sustraendo, a V- RIF: 1.200,00 − 107,50", false,
         "V123456781\t0000012345\t1\t05/11/2026\t002\t40000\t3\tJosé Pérez\r\n", "Retención: 1.092,50"},
        {"tax under the sustraendo, two rows: 105,00 each, nothing withheld; a code without one", false,
         "V123456781\t101\t1\t05/11/2026\t002\t3500\t3\tJosé Pérez\r\n"
         "V123456781\t102\t2\t06/11/2026\t002\t3500\t3\t\r\n"
         "J000000018\t103\t3\t06/11/2026\t001\t1000\t3\tConstructora Sur\r\n",
         "Retención: 30,00"},
        {"monthly: 180,00 − 107,50 once for the beneficiary and code; 44,79 taken from 62,50 at 1,25 %", true,
         "V123456781\t101\t1\t02/11/2026\t002\t2000\t3\tJosé Pérez\r\n"
         "V123456781\t102\t2\t09/11/2026\t002\t2000\t3\t\r\n"
         "V123456781\t103\t3\t10/11/2026\t002\t2000\t3\t\r\n"
         "V123456781\t104\t4\t11/11/2026\t053\t5000\t1.25\t\r\n",
         "Retención: 90,21"},
        {"per payment, the same rows: every 60,00 under the sustraendo", false,
         "V123456781\t101\t1\t02/11/2026\t002\t2000\t3\tJosé Pérez\r\n"
         "V123456781\t102\t2\t09/11/2026\t002\t2000\t3\t\r\n"
         "V123456781\t103\t3\t10/11/2026\t002\t2000\t3\t\r\n"
         "V123456781\t104\t4\t11/11/2026\t053\t5000\t1.25\t\r\n",
         "Retención: 17,71"},
    };
    WriteFile(SettingsPath(), kCompany);
    CreateProgramWindows();
    TV_Retenciones_ISLR* w = V_Retenciones_ISLR;
    // The same period Run passes to the programs; totals of different months could not be
    // compared.
    w->Mes->setEditText("11");
    w->Ano->setEditText("2026");
    for (const Month& m : months) {
        SCOPED_TRACE(m.what);
        // The sustraendo's mode as the configuration window holds it, and the programs read it.
        WriteFile(SettingsPath(), kCompany + (m.monthly ? "generales_sustraendo=mensual\r\n" : ""));
        // Has to come before the paste, so that the window totals with this round's mode and not
        // the previous one's.
        V_Configurar->ReloadIfChangedOnDisk();
        clipboard_ = kIslrHeader + m.rows;
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
        const std::string status = w->Estado->text().toStdString();
        EXPECT_NE(status.find(m.retencion), std::string::npos) << status;

        WriteFile(Path("month.txt"), kIslrHeader + m.rows);
        const Ran review = Run("morvak-retenciones", {"--revisar", Path("month.txt")});
        // The whole line must be equal here, not just the amount.
        EXPECT_EQ(LineWith(review.err, "morvak-retenciones", "Retención:"), status);

        const std::string folder = FreshCertificates();
        const Ran made = Run("morvak-retenciones", {"--comprobantes", folder, Path("month.txt")});
        // Ends the test at the first month whose certificates fail, since the log would have
        // nothing to compare.
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(LineWith(made.err, "morvak-retenciones", "nuevo").find(m.retencion), std::string::npos)
            << made.err;
        // Third route to the amount: the log's certificates added up and written as the status
        // line writes it.
        EXPECT_NE(status.find("Retención: " + FormatVenezuelan(LoggedWithheld())), std::string::npos)
            << ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
    }
}

TEST_F(MonthTotals, IvaTotalsAreTheSameOnTheStatusLineTheCommandLineAndTheCertificates) {
    using iva_sheet::Cells;
    // Starts from a good row and replaces the cells that matter to the totals; the others keep
    // their values.
    auto line = [](const char* type, const char* document, const char* total, const char* base,
                   const char* rate, const char* withheld, const char* affected) {
        Cells c = iva_sheet::kGood;
        c[1] = type;
        c[4] = document;
        c[6] = total;
        c[7] = base;
        c[9] = rate;
        c[11] = withheld;
        c[12] = affected;
        c[13] = "";
        return c;
    };
    // 16 % of 10.000,00 is 1.600,00, and the 1.200,00 withheld is 75 % of it.
    const Cells invoice = line("01", "A-1001", "11600.00", "10000.00", "16", "1200.00", "0");
    struct Fortnight {
        const char* what;
        std::vector<Cells> rows;
        // Debit note: 16 % of 500,00 is 80,00, 75 % of that is 60,00, and 1.200,00 + 60,00 gives
        // 1.260,00. Two rates: 1000 + 160 + 500 + 40 is the 1700 repeated on both lines, while
        // bases and withheld amounts add up line by line.
        const char* totals;
    } fortnights[] = {
        {"a credit note is taken away",
         {invoice, line("03", "NC-7", "1160.00", "1000.00", "16", "120.00", "A-1001")},
         "Base imponible: 9.000,00 · IVA retenido: 1.080,00"},
        {"a debit note is added, its IVA withheld computed where the sheet leaves it empty",
         {invoice, line("02", "ND-3", "580.00", "500.00", "16", "", "A-1001")},
         "Base imponible: 10.500,00 · IVA retenido: 1.260,00"},
        {"a document of two rates repeating its whole total on each line",
         {line("01", "A-2002", "1700.00", "1000.00", "16", "120.00", "0"),
          line("01", "A-2002", "1700.00", "500.00", "8", "30.00", "0")},
         "Base imponible: 1.500,00 · IVA retenido: 150,00"},
    };
    WriteFile(SettingsPath(), kCompany);
    CreateProgramWindows();
    TV_Retenciones_IVA* w = V_Retenciones_IVA;
    w->Mes->setEditText("11");
    w->Ano->setEditText("2026");
    // Index 1 is the second fortnight, the "--quincena 2" of the runs below.
    w->Quincena->setCurrentIndex(1);
    for (const Fortnight& f : fortnights) {
        SCOPED_TRACE(f.what);
        std::vector<Cells> rows = {iva_sheet::kHeader};
        rows.insert(rows.end(), f.rows.begin(), f.rows.end());
        clipboard_ = iva_sheet::Text(rows);
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
        const std::string status = w->Estado->text().toStdString();
        EXPECT_NE(status.find(f.totals), std::string::npos) << status;

        WriteFile(Path("fortnight.txt"), iva_sheet::Text(rows));
        const Ran review = Run("morvak-iva", {"--quincena", "2", "--revisar", Path("fortnight.txt")});
        EXPECT_EQ(LineWith(review.err, "morvak-iva", "IVA retenido:"), status);

        const std::string folder = FreshCertificates();
        const Ran made =
            Run("morvak-iva", {"--quincena", "2", "--comprobantes", folder, Path("fortnight.txt")});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(LineWith(made.err, "morvak-iva", "nuevo").find(f.totals), std::string::npos) << made.err;
        // The log is checked for the IVA withheld alone; the base is compared through the summary
        // line above.
        EXPECT_NE(status.find("IVA retenido: " + FormatVenezuelan(LoggedWithheld())), std::string::npos)
            << ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
    }
}

}  // namespace
