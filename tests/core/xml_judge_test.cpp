/*
 * Assembles small XML relations from a head, a detail block and an end, and asks
 * IsWellFormedRelation for a verdict on each. The intact text with two blocks must pass; the
 * damaged texts in the table must all be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/XmlJudge.h"

namespace {

// Opens the root that kEnd closes, so leaving kEnd off gives the unclosed root case.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<RelacionRetencionesISLR RifAgente=\"J1\" "
    "Periodo=\"201001\">\r\n";
const std::string kBlock = "\t<DetalleRetencion>\r\n\t\t<A>x</A>\r\n\t</DetalleRetencion>\r\n";
const std::string kEnd = "</RelacionRetencionesISLR>\r\n";

// The judge is only worth something if it refuses what a real consumer refuses.
TEST(XmlJudge, RefusesWhatIsNotAWellFormedRelation) {
    // The 2 is the number of blocks expected, met here by two copies of kBlock. Without this
    // accepted text, a judge that refused everything would pass.
    EXPECT_TRUE(IsWellFormedRelation(kHead + kBlock + kBlock + kEnd, 2));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"bare ampersand",
         kHead + "\t<DetalleRetencion>\r\n\t\t<A>x & y</A>\r\n\t</DetalleRetencion>\r\n" + kEnd},
        {"code page bytes under utf-8", kHead +
                                            "\t<DetalleRetencion>\r\n\t\t<A>Pe\xF1"
                                            "a</A>\r\n\t</DetalleRetencion>\r\n" +
                                            kEnd},
        {"control character",
         kHead + "\t<DetalleRetencion>\r\n\t\t<A>\x01</A>\r\n\t</DetalleRetencion>\r\n" + kEnd},
        {"unclosed root", kHead + kBlock},
        {"name with a blank",
         kHead + "\t<DetalleRetencion>\r\n\t\t<A B>x</A B>\r\n\t</DetalleRetencion>\r\n" + kEnd},
        {"wrong block count", kHead + kBlock + kEnd},
        {"text outside the blocks", kHead + "texto" + kBlock + kBlock + kEnd},
    };
    for (const auto& c : cases) EXPECT_FALSE(IsWellFormedRelation(c.bytes, 2)) << c.what;
}

}  // namespace
