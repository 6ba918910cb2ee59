// The user's guide inside the program: F1 and "Ayuda" in each window open it at the window's section,
// with its pictures, and its table of contents reaches every section.
#include "platform/Guide.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <functional>
#include <set>
#include <string>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "iva/ui/Retenciones_IVA.h"
#include "retenciones/Review.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/gui/ProgramFolderTest.h"

namespace {

// The heading at the top of the guide's window.
QString HeadingShown() {
    // Without a visible guide the answer is a marker that equals no heading, so a test fails with
    // a readable text instead of following a null pointer.
    QTextBrowser* text = GuideText();
    if (!text || !text->isVisible()) return "<sin guía>";
    // A point just inside the top left corner of the visible text; the block there is the
    // paragraph the reader sees first.
    QTextBlock block = text->cursorForPosition(QPoint(8, 8)).block();
    // The top may fall on the gap above the heading: the next heading then.
    while (block.isValid() && block.blockFormat().headingLevel() == 0 && block.text().trimmed().isEmpty())
        block = block.next();
    // If the search ran past the end, the block is invalid and its text is empty.
    return block.text();
}

class Guide : public ProgramFolderTest {};

TEST_F(Guide, F1AndAyudaInEachWindowOpenItsSection) {
    CreateProgramWindows();
    WithholdingsTable table;
    table.PasteText(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\nv114702834\t1\t1\t15/11/2026\t002\t100.00\t3\n");
    const Review review = ReviewRelation(table, "J308554839", "2026", "11");
    // This window and the next are locals that CreateProgramWindows doesn't make, so FinishForm is
    // called on them by hand.
    TV_Revision revision(nullptr, review, table);
    FinishForm(&revision);
    TV_Nombres_Beneficiarios names;
    FinishForm(&names);
    const struct {
        Form* window;
        const char* heading;
    } cases[] = {
        {V_Principal, "Guía de uso de Morvak Anexo"},
        {V_Configurar, "2. Configurar las empresas"},
        {V_Retenciones_ISLR, "4. Pegar los datos"},
        {&revision, "5. Leer la revisión y la línea de estado"},
        {&names, "11. Comprobantes de retención y AR-CV"},
        {V_Retenciones_IVA, "12. Retenciones de IVA: el archivo TXT de cada quincena"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        QTest::keyClick(c.window, Qt::Key_F1);
        EXPECT_EQ(HeadingShown(), c.heading);
        EXPECT_EQ(GuideText()->window()->parentWidget(), c.window);  // not blocked by a modal window
        // Scrolls away from the heading, so the check after "Ayuda" can't pass just because F1 had
        // left the guide in the right place.
        GuideText()->verticalScrollBar()->setValue(GuideText()->verticalScrollBar()->maximum());
        auto* ayuda = c.window->findChild<QPushButton*>("Ayuda");
        ASSERT_NE(ayuda, nullptr);
        ayuda->click();
        EXPECT_EQ(HeadingShown(), c.heading);
        c.window->hide();
    }
}

TEST_F(Guide, ItsPicturesLoadAndItsContentsReachEverySection) {
    CreateProgramWindows();
    ShowGuide(V_Principal, "");
    QTextBrowser* text = GuideText();
    ASSERT_NE(text, nullptr);
    // Links and anchors are gathered over the whole document and compared afterwards, because a
    // table of contents names sections that come later in the text.
    std::set<QString> anchors, links;
    int pictures = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& name : format.anchorNames()) anchors.insert(name);
            // Only links within the guide count. Dropping the "#" makes "#x" comparable with the
            // anchor name "x".
            if (format.anchorHref().startsWith('#')) links.insert(format.anchorHref().mid(1));
            if (format.isImageFormat()) {
                ++pictures;
                const QString name = format.toImageFormat().name();
                // loadResource gives an invalid value for a picture it can't find.
                EXPECT_TRUE(text->loadResource(QTextDocument::ImageResource, QUrl(name)).isValid())
                    << name.toStdString();
            }
        }
    }
    // Without pictures or links the checks would pass with nothing tested, so both must be
    // present.
    EXPECT_GT(pictures, 0);
    ASSERT_FALSE(links.empty());
    for (const QString& link : links) EXPECT_TRUE(anchors.count(link)) << link.toStdString();
    // The full stop and the colon are dropped, blanks become hyphens and the capital M is lowered,
    // but the accented letters stay.
    EXPECT_EQ(SectionAnchor("9. Muchas empresas a la vez: la línea de órdenes"),
              "9-muchas-empresas-a-la-vez-la-línea-de-órdenes");
}

}  // namespace
