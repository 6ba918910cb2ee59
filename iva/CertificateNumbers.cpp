#include "iva/CertificateNumbers.h"

#include <cstdio>


bool IsCertificateNumber(std::string_view text) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string CertificateNumber(const Fortnight& fortnight, long long sequence) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lld", sequence);
    return fortnight.Periodo() + digits;
}
