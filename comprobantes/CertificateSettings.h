#pragma once

#include <string>
#include <vector>

#include "configurar/SettingsFile.h"
#include "fiscal/Sustraendo.h"

// What the certificates take from the settings file, under generales_ keys:
//   generales_ut000_desde=02/06/2025   generales_ut000_valor=43.00   generales_ut000_gaceta=G.O. 43.140
//   (ut001, ut002… for later values; the rows are the consecutive indices from 000 that have a value)
//   generales_sustraendo=mensual       (once per beneficiary, code and month; anything else: per payment)
struct CertificateSettings {
    UtTable ut = DefaultUtTable();  // the default when the file has no row
    SustraendoMode mode = SustraendoMode::kPerPayment;
};

// Throws UserError naming the key when a row's date or value cannot be read.
CertificateSettings ReadCertificateSettings(const SettingsList& list);
