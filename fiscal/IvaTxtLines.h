#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Decimal.h"

// The lines of a fortnight's IVA withholdings TXT as the SENIAT portal takes it, read back: 16 fields
// separated by TAB, CR LF or LF at each line's end. What the IVA withholdings write, the IVA books
// read, to fill each purchase's withholding from the fortnights already declared.
struct IvaTxtLine {
    int line = 0;  // in the file, from 1
    std::string agent_rif;
    std::string period;  // AAAAMM
    std::string date;    // the document's, AAAA-MM-DD
    std::string type;    // 01, 02, 03
    std::string supplier_rif;
    std::string document;
    std::string control;
    Hundredths total = 0;
    Hundredths base = 0;
    Hundredths withheld = 0;
    std::string affected;
    std::string certificate;
    Hundredths exempt = 0;
    Hundredths rate = 0;
    std::string expediente;
};

// The file's withholdings; the line of a fortnight "sin retenciones" (fourteen 0 after the RIF and
// the period) gives none. Blank lines are skipped. Throws UserError naming source and the line when a
// line has not 16 fields or an amount that does not read.
std::vector<IvaTxtLine> ReadIvaTxtLines(std::string_view bytes, std::string_view source);
