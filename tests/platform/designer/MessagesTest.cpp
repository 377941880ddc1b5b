// The designer window's message table: its rows, the look-up rule and the placeholder.

#include "platform/designer/Messages.h"

#include <gtest/gtest.h>

namespace
{

// Checks the Spanish message table in three ways: the number and order of its rows, the look-up of
// a text by key, and the filling in of an argument. Rows have the form key=text.
TEST(RuntimeMessages, HoldsTheRowsOfTheTableInOrder)
{
    const qrd::TRuntimeMessages table = qrd::SpanishMessages();
    ASSERT_EQ(table.Count(), 132);
    EXPECT_TRUE(table.Rows().front().startsWith(QStringLiteral("Campo calculado necesita base de datos=")));
    EXPECT_TRUE(table.Rows().back().startsWith(QStringLiteral("PopupMenuUngroup=")));
    // Counts rows whose key starts with PenMode, so a lost or doubled one shows here.
    int penModes = 0;
    for (const QString& row : table.Rows())
        if (row.startsWith(QStringLiteral("PenMode"))) ++penModes;
    EXPECT_EQ(penModes, 16);
}

// A key that occurs twice gives its first row, and one that is absent gives an empty text. Without
// an argument the %s stays in the text.
TEST(RuntimeMessages, LooksUpTheFirstRowWithoutRegardToCase)
{
    const qrd::TRuntimeMessages table = qrd::SpanishMessages();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"Datafield", "Campo de datos"}, // the first of two rows
        {"DATAFIELD", "Campo de datos"},
        {"Error opening database", "Error abriendo la base de datos %s!"},
        {"Report not saved", "Usted no ha grabado el reporte actual! Continuar ?"},
        {"Save report", "Grabar reporte %s?"},
        {"Reportfile not found", "Archivo de reporte %s no encontrado!"},
        {"Error in reportfile", "Error en archivo de reporte!"},
        {"Write Error", "Error escribiendo %s!"},
        {"Label", "Etiqueta"},
        {"Expression", "Expresión"},
        {"Image datafield", "Imagen desde un campo de datos"},
        {"BandSummary", "Sumatoria"},
        {"ShapeLeftRightLines", "líneas a la derecha y a la izquierda"},
        {"SysdataDateTime", "Date/Time"},
        {"Systemfield", ""}, // no such row
        {"Calcfield needs database", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.Text(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(RuntimeMessages, PutsTheArgumentInPlaceOfThePlaceholderAsItIs)
{
    const qrd::TRuntimeMessages table = qrd::SpanishMessages();
    // An empty argument still removes the placeholder: "Grabar reporte %s?" becomes "Grabar
    // reporte ?".
    EXPECT_EQ(table.Text(QStringLiteral("Save report"), QString()), QStringLiteral("Grabar reporte ?"));
    // The argument contains %s and %d itself; they must come out unchanged, so the inserted text
    // may not be searched for placeholders again.
    EXPECT_EQ(table.Text(QStringLiteral("Save report"), QStringLiteral("/tmp/100%s %d.QR2")),
              QStringLiteral("Grabar reporte /tmp/100%s %d.QR2?"));
}

} // namespace
