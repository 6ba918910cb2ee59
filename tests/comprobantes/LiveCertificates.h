#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "comprobantes/Certificates.h"

// Read from the log's bytes as a reader of the file would: the withholdings (agent, tax, period, RIF
// and document) that more than one live number holds, each as "V123456789 F-1: N1 N2". A number is
// live from its first line until a line annuls it; its documents are its latest line's.
inline std::vector<std::string> OnTwoLiveCertificates(const std::string& log_bytes) {
    struct Number {
        const LogEntry* latest = nullptr;
        bool annulled = false;
    };
    std::map<std::string, Number> numbers;
    const CertificateLog log = CertificateLog::Parse(log_bytes);
    for (const LogEntry& e : log.Entries()) {
        Number& n = numbers[e.agent_rif + ' ' + e.tax + ' ' + e.number];
        if (e.Annuls()) n.annulled = true;
        if (!n.annulled) n.latest = &e;
    }
    std::map<std::string, std::set<std::string>> holders;
    for (const auto& [key, n] : numbers) {
        if (n.annulled) continue;
        const LogEntry& e = *n.latest;
        std::size_t at = 0;
        while (at <= e.invoices.size()) {
            std::size_t end = e.invoices.find(' ', at);
            if (end == std::string::npos) end = e.invoices.size();
            holders[e.agent_rif + ' ' + e.tax + ' ' + e.period + ' ' + e.beneficiary_rif + ' ' +
                    e.invoices.substr(at, end - at)]
                .insert(e.number);
            at = end + 1;
        }
    }
    std::vector<std::string> out;
    for (const auto& [withholding, held] : holders) {
        if (held.size() < 2) continue;
        std::string line = withholding + ":";
        for (const std::string& number : held) line += " " + number;
        out.push_back(line);
    }
    return out;
}
