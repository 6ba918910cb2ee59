#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/RelationXml.h"
#include "tests/TestFiles.h"

// libxml2 as the judge of every relation file the tests produce: a regression to bytes that are not
// well-formed XML, or that read back with another number of blocks, fails the test that made them.
//
//   ExpectWellFormedRelation(sink.text, 4);
//   const ParsedRelation parsed = ExpectWellFormedRelation(bytes, 1);
//   EXPECT_EQ(parsed.rif_agente, "J123456789");

inline ::testing::AssertionResult IsWellFormedRelation(std::string_view bytes,
                                                       std::size_t expectedDetailCount,
                                                       ParsedRelation* parsed = nullptr) {
    ParsedRelation local;
    ParsedRelation& out = parsed ? *parsed : local;
    std::string error;
    if (!ParseRelationXml(bytes, out, &error)) {
        return ::testing::AssertionFailure() << "libxml2 rejects the relation file: " << error;
    }
    if (out.details.size() != expectedDetailCount) {
        return ::testing::AssertionFailure() << "libxml2 reads " << out.details.size()
                                             << " DetalleRetencion blocks, expected " << expectedDetailCount;
    }
    return ::testing::AssertionSuccess();
}

// Checks bytes and returns what libxml2 read, for further checks of texts.
inline ParsedRelation ExpectWellFormedRelation(std::string_view bytes, std::size_t expectedDetailCount) {
    ParsedRelation parsed;
    EXPECT_TRUE(IsWellFormedRelation(bytes, expectedDetailCount, &parsed));
    return parsed;
}

inline ParsedRelation ExpectWellFormedRelationFile(const std::string& path, std::size_t expectedDetailCount) {
    return ExpectWellFormedRelation(ReadFile(Utf8Path(path)), expectedDetailCount);
}
