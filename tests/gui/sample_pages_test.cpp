// The withholdings windows' sample pages: their tables line up under their headers and do not wrap.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <map>
#include <string>

#include "app/Startup.h"
#include "iva/ui/Retenciones_IVA.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tests/gui/ProgramFolderTest.h"

namespace {

class SamplePages : public ProgramFolderTest {};

TEST_F(SamplePages, TablesLineUpInColumnsOnOneLineEach) {
    CreateProgramWindows();
    const std::pair<const char*, QPlainTextEdit*> pages[] = {
        {"ISLR, Ejemplo", V_Retenciones_ISLR->Memo1},
        {"ISLR, Formato SENIAT", V_Retenciones_ISLR->Memo2},
        {"IVA, Formato SENIAT", V_Retenciones_IVA->Memo2},
    };
    for (const auto& [name, memo] : pages) {
        SCOPED_TRACE(name);
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
        std::map<int, qreal> column_x;  // where each column's cells start, from the first row that has it
        int rows = 0;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            if (!text.contains(u'\t')) continue;
            ++rows;
            layout->blockBoundingRect(block);  // lays the row out
            ASSERT_EQ(block.layout()->lineCount(), 1) << text.toStdString();
            const QTextLine line = block.layout()->lineAt(0);
            int at = 0;
            qreal previous_end = -1;
            const QStringList cells = text.split(u'\t');
            for (int c = 0; c < cells.size(); ++c) {
                const qreal x = line.cursorToX(at);
                const auto known = column_x.try_emplace(c, x).first;
                EXPECT_NEAR(x, known->second, 0.5) << "column " << c << " of " << text.toStdString();
                EXPECT_GT(x, previous_end) << "column " << c << " of " << text.toStdString();
                at += static_cast<int>(cells[c].size());
                previous_end = line.cursorToX(at);
                ++at;  // the TAB
            }
        }
        EXPECT_GE(rows, 3);
    }
    // The 2009 sample keeps its text; a line beside it says what today's portal asks.
    EXPECT_TRUE(V_Retenciones_ISLR->Memo1->toPlainText().startsWith(
        "RifRetenido\tNumeroFactura\tNumeroControl\tCodigo"));
    EXPECT_TRUE(V_Retenciones_ISLR->NotaEjemplo->text().contains("FechaOperacion"));
}

}  // namespace
