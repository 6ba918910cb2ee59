#pragma once

#include <string>
#include <vector>

#include "configurar/SettingsFile.h"
#include "fiscal/Sustraendo.h"

// What the certificates take from the settings file, under generales_ keys:
//   generales_ut000_desde=02/06/2025   generales_ut000_valor=43.00   generales_ut000_gaceta=G.O. 43.140
//   (ut001, ut002… for later values; every index that has a value is a row, whatever the gaps)
//   generales_sustraendo=mensual       (once per beneficiary, code and month; pago, empty or no line:
//                                        per payment)
struct CertificateSettings {
    UtTable ut = DefaultUtTable();  // the default when the file has no row
    SustraendoMode mode = SustraendoMode::kPerPayment;
};

// Throws UserError naming the key when a row's date or value cannot be read, a value is zero or
// above kMaxUtValue, two rows are of one day, or the sustraendo's mode is none of the above (naming
// the line).
CertificateSettings ReadCertificateSettings(const SettingsList& list);
