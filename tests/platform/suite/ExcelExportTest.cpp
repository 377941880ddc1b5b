// The Excel exporter against workbooks read back by openpyxl.

#include "platform/suite/ExcelExport.h"
#include "platform/db/FileSizeLimit.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/suite/ReadWorkbook.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using db::TFieldType;
using suite::TvxExcelExport;

namespace
{

// Exports an in-memory data set through TvxExcelExport, reads the workbook back as JSON and
// compares cells, formats, header look and widths with what the fields should give. The fixture
// replaces the opener with one that records paths, so a test sees whether a finished workbook was
// handed on without starting a program. The failure tests also look at folders and open
// descriptors for leftovers. Some tests redirect TMPDIR, which belongs to the whole process, so
// the redirection is tied to an object's lifetime.
QJsonObject cell(const QJsonArray& rows, int row, int column)
{
    return rows[row].toArray()[column].toObject();
}

// Takes only the value under "v" of each cell; a cell without a value becomes an empty text, so
// positions still match the columns.
QStringList rowTexts(const QJsonArray& rows, int row)
{
    QStringList texts;
    for (const QJsonValue& value : rows[row].toArray())
        texts << value.toObject()[QStringLiteral("v")].toVariant().toString();
    return texts;
}

// Owner, group and other permissions (Qt adds the current user's, which depend on who runs the test).
int modeOf(const QString& path)
{
    // The mask keeps the owner, group and other digits and drops the third one from the right.
    // Read and write for the owner with read for the group gives 0x6040.
    return static_cast<int>(QFile::permissions(path)) & 0x7077;
}

// Every entry of a folder, hidden ones too.
QStringList entries(const QString& folder)
{
    // Hidden entries count because a half-written temporary file may well have a name starting
    // with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A data set with one field of every kind the exporter tells apart, and a hidden one.
class TypedDataSet
{
public:
    // Only four fields get a caption of their own; the others are expected under their field
    // names. Valor is the one number with a fixed scale, which is why it alone is expected with
    // two decimals in its format.
    TypedDataSet()
    {
        set.AddFieldDef("Codigo", TFieldType::ftInteger);
        set.AddFieldDef("Nombre", TFieldType::ftString, 40);
        set.AddFieldDef("Sueldo", TFieldType::ftFloat);
        set.AddFieldDef("Valor", TFieldType::ftBCD, 12, false, 2);
        set.AddFieldDef("Ingreso", TFieldType::ftDate);
        set.AddFieldDef("Actualizado", TFieldType::ftDateTime);
        set.AddFieldDef("Entrada", TFieldType::ftTime);
        set.AddFieldDef("Activo", TFieldType::ftBoolean);
        set.AddFieldDef("Notas", TFieldType::ftMemo);
        set.AddFieldDef("Grande", TFieldType::ftLargeint);
        set.AddFieldDef("Largo", TFieldType::ftString, 500);
        set.AddFieldDef("Oculto", TFieldType::ftString, 10);
        set.CreateDataSet();
        set.FieldByName("Codigo")->SetDisplayLabel("Código");
        set.FieldByName("Nombre")->SetDisplayLabel("Nombre del Empleado");
        set.FieldByName("Ingreso")->SetDisplayLabel("Fecha de Ingreso");
        set.FieldByName("Oculto")->SetVisible(false);
    }

    // Adds three records: ordinary values, nothing at all, and edge values. Under the caption row
    // they become sheet rows 1, 2 and 3, the indexes the expectations use.
    void AddRows()
    {
        // Two values here go past a limit: 40000 letters exceed the 32767 characters a cell holds,
        // and 9007199254740993 is 2^53 + 1, the first whole number a double cannot keep.
        set.AppendRecord({7, "Ana Pérez", 1234.5, 99.95, QDate(2020, 3, 15),
                          QDateTime(QDate(2021, 6, 1), QTime(8, 30, 15)), QTime(13, 45, 30), true,
                          QString(40000, u'ñ'), qlonglong(9007199254740993LL), "corto", "x"});
        set.AppendRecord({});
        // The four-byte character takes two QChars, at positions 32766 and 32767 counted from
        // zero. A plain cut at 32767 would keep its first half alone, so the text has to end one
        // character earlier, after 32766 letters.
        const QString split =
            QString(32766, u'ñ') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(10, u'x');
        set.AppendRecord({-3, "Luis", 0.25, -12.5, QDate(1899, 12, 31),
                          QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QTime(0, 0), false, split, 42, "",
                          "y"});
    }

    db::TMemoryDataSet set;
};

class ExcelExportTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so no test writes to a folder that
    // was never made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exporter.SetDataset(&data.set);
        // Returning true reports the workbook as opened; a test that needs a failure puts its own
        // function here.
        exporter.Opener = [this](const QString& path) {
            opened << path;
            return true;
        };
    }

    // The settings the catalogue gives every export.
    void catalogueSettings()
    {
        // Colours are given with red in the lowest byte, and the workbook holds them as alpha,
        // red, green, blue: 0x000000FF comes back as FFFF0000.
        exporter.Settings.HeaderColor = 0x0000FFFF;
        exporter.Settings.HeaderFontColor = 0x000000FF;
        exporter.Settings.HeaderFontStyle = 3;
        exporter.MaxColumnWidth = 100;
        exporter.FreezeHeader = 1;
    }

    QString target(const QString& name = QStringLiteral("libro.xlsx")) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // Declared before the exporter, so it is destroyed after it and the pointer the exporter holds
    // stays valid to the end.
    TypedDataSet data;
    TvxExcelExport exporter;
    QStringList opened;
};

TEST_F(ExcelExportTest, WritesTypedCellsOfTheChosenFieldsInTheirOrder)
{
    data.AddRows();
    catalogueSettings();
    exporter.FileName = target();
    // The order differs from that of the data set on purpose, and the hidden field is left out.
    // The column numbers in the table below count along this list: column 3 is Codigo.
    exporter.ExportFields = QStringList{"Notas",  "Valor",  "Ingreso", "Codigo", "Actualizado", "Entrada",
                                        "Activo", "Sueldo", "Nombre",  "Grande", "Largo"};
    exporter.ExportDataset();

    EXPECT_EQ(opened, QStringList{target()});
    EXPECT_EQ(exporter.ExportedFile(), target());
    // The workbook alone may remain in the target folder, with no working file beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{"libro.xlsx"});

    const QJsonObject book = ReadWorkbook(target());
    const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), "Hoja1");
    EXPECT_EQ(sheet["freeze"].toString(), "A2");
    const QJsonArray rows = SheetRows(book);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rowTexts(rows, 0),
              (QStringList{"Notas", "Valor", "Fecha de Ingreso", "Código", "Actualizado", "Entrada",
                           "Activo", "Sueldo", "Nombre del Empleado", "Grande", "Largo"}));

    // One expected cell: its place, its value, the kind the reader reports and its number format.
    // Row 0 is the captions, so records start at row 1.
    struct Expected {
        int row, column;
        QVariant value;
        const char* kind;
        const char* format;
    };
    const Expected cells[] = {
        {1, 0, QString(32767, u'ñ'), "text", "General"},
        {1, 1, 99.95, "number", "#,##0.00"},
        {1, 2, "2020-03-15T00:00:00", "date", "dd/mm/yyyy"},
        {1, 3, 7, "number", "General"},
        {1, 4, "2021-06-01T08:30:15", "date", "dd/mm/yyyy hh:mm:ss"},
        {1, 5, "13:45:30", "date", "hh:mm:ss"},
        {1, 6, true, "bool", "General"},
        {1, 7, 1234.5, "number", "General"},
        {1, 8, "Ana Pérez", "text", "General"},
        {1, 9, "9007199254740993", "text", "General"}, // beyond what a double keeps exactly
        {1, 10, "corto", "text", "General"},
        {3, 0, QString(32766, u'ñ'), "text", "General"}, // not cut inside a surrogate pair
        {3, 1, -12.5, "number", "#,##0.00"},
        {3, 2, "1899-12-31", "text", "General"}, // before Excel's first date
        {3, 3, -3, "number", "General"},
        {3, 4, "2000-01-01T00:00:00", "date", "dd/mm/yyyy hh:mm:ss"},
        {3, 5, "00:00:00", "date", "hh:mm:ss"},
        {3, 6, false, "bool", "General"},
        {3, 10, QVariant(), "empty", "General"}, // empty text is an empty cell
    };
    for (const Expected& e : cells) {
        const QJsonObject c = cell(rows, e.row, e.column);
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        EXPECT_EQ(c["t"].toString().toStdString(), e.kind);
        EXPECT_EQ(c["f"].toString().toStdString(), e.format);
        // Fractions are compared with a tolerance and everything else as text, which lets one
        // table hold numbers, dates, booleans and an empty value.
        if (e.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(c["v"].toDouble(), e.value.toDouble());
        else
            EXPECT_EQ(c["v"].toVariant().toString(), e.value.toString());
    }
    // The record without values must give truly empty cells, not zeros, false or empty texts.
    for (const QJsonValue& empty : rows[2].toArray())
        EXPECT_EQ(empty.toObject()["t"].toString(), "empty");

    const QJsonObject header = book["header"].toObject();
    EXPECT_EQ(header["pattern"].toString(), "solid");
    EXPECT_EQ(header["fill"].toString(), "FFFFFF00"); // $0000FFFF is yellow
    EXPECT_EQ(header["font"].toString(), "FFFF0000"); // $000000FF is red
    EXPECT_TRUE(header["bold"].toBool());
    EXPECT_TRUE(header["italic"].toBool());

    const QJsonObject widths = sheet["widths"].toObject();
    // Widths are in characters and get a tolerance of one.
    EXPECT_NEAR(widths["A"].toDouble(), 50, 1);  // a memo
    EXPECT_NEAR(widths["I"].toDouble(), 40, 1);  // the string's size
    EXPECT_NEAR(widths["K"].toDouble(), 100, 1); // 500 characters, cut to the limit
}

TEST_F(ExcelExportTest, WithoutChosenFieldsWritesTheVisibleFieldsWithTheDefaultLook)
{
    data.AddRows();
    exporter.FileName = target();
    exporter.ExportDataset();

    const QJsonObject book = ReadWorkbook(target());
    EXPECT_EQ(rowTexts(SheetRows(book), 0),
              (QStringList{"Código", "Nombre del Empleado", "Sueldo", "Valor", "Fecha de Ingreso",
                           "Actualizado", "Entrada", "Activo", "Notas", "Grande", "Largo"}));
    // FreezeHeader was not set, so no pane is frozen; with it set to 1 the other test reads "A2".
    EXPECT_TRUE(book["sheets"].toArray()[0].toObject()["freeze"].isNull());
    const QJsonObject header = book["header"].toObject();
    EXPECT_EQ(header["fill"].toString(), "FFC0C0C0");
    EXPECT_EQ(header["font"].toString(), "FF000000");
    EXPECT_TRUE(header["bold"].toBool());
    EXPECT_FALSE(header["italic"].toBool());
    const QJsonObject widths = book["sheets"].toArray()[0].toObject()["widths"].toObject();
    // Column K is Largo again: its 500 characters are cut to 60 when MaxColumnWidth is left alone,
    // against 100 under the catalogue's settings.
    EXPECT_NEAR(widths["K"].toDouble(), 60, 1);
}

TEST_F(ExcelExportTest, RowsBeyondOneSheetGoOnTheNextSheetsUnderTheirOwnCaptions)
{
    for (int i = 1; i <= 5; ++i)
        data.set.AppendRecord({i});
    exporter.FileName = target();
    exporter.ExportFields = QStringList{"Codigo"};
    // The limit counts records without the caption row: five records make sheets of 2, 2 and 1.
    // Were the caption counted, each sheet would hold one record and there would be five sheets.
    exporter.RowsPerSheet = 2;
    exporter.ExportDataset();

    const QJsonObject book = ReadWorkbook(target());
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    QStringList values;
    for (int s = 0; s < sheets.size(); ++s) {
        EXPECT_EQ(sheets[s].toObject()["name"].toString(), QStringLiteral("Hoja%1").arg(s + 1));
        const QJsonArray rows = SheetRows(book, s);
        EXPECT_EQ(rowTexts(rows, 0), QStringList{"Código"});
        // Starts at 1 to skip the repeated captions. With a single column each row adds one text,
        // so the joined list shows a record lost, doubled or moved at a sheet break.
        for (int r = 1; r < rows.size(); ++r)
            values << rowTexts(rows, r);
    }
    EXPECT_EQ(values, (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(ExcelExportTest, AnEmptyDataSetGivesTheCaptionRowOnly)
{
    exporter.FileName = target();
    exporter.ExportFields = QStringList{"Nombre", "Codigo"};
    exporter.ExportDataset();
    const QJsonArray rows = SheetRows(ReadWorkbook(target()));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rowTexts(rows, 0), (QStringList{"Nombre del Empleado", "Código"}));
}

TEST_F(ExcelExportTest, AFieldTheDataSetLacksStopsBeforeAnyFileAndKeepsTheOldOne)
{
    data.AddRows();
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Known content, so that the test can tell an untouched file from one emptied or replaced.
    old.write("anterior");
    old.close();

    exporter.FileName = target();
    // The good field comes first, so the check has to cover the whole list before anything is
    // written.
    exporter.ExportFields = QStringList{"Codigo", "NoExiste"};
    try {
        exporter.ExportDataset();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "El campo \"NoExiste\" no existe en los datos a exportar.");
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList{"libro.xlsx"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "anterior");
    old.close();

    // The same target takes a complete workbook in place of the old file.
    exporter.ExportFields = QStringList{"Codigo"};
    // The same exporter is used again, which also shows that the error left it fit for another
    // export.
    exporter.ExportDataset();
    EXPECT_EQ(rowTexts(SheetRows(ReadWorkbook(target())), 1), QStringList{"7"});
}

TEST_F(ExcelExportTest, AFailedWriteLeavesNothingAndOpensNothing)
{
    data.AddRows();
    QFile plain(target("archivo"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("carpeta"));
    // Taken after the obstacles are in place; each failed export must leave the folder exactly
    // like this.
    const QStringList before = entries(dir.path());

    const struct {
        const char* what;
        QString target;
    } cases[] = {
        {"a folder that does not exist", target("falta/libro.xlsx")},
        {"a folder that is a file", target("archivo/libro.xlsx")},
        {"a target that is a folder", target("carpeta")}, // fails only at the final rename
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exporter.FileName = c.target;
        try {
            exporter.ExportDataset();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The message has to name the target, written with the platform's own separators.
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(c.target))) << e.what();
        }
        EXPECT_EQ(entries(dir.path()), before);
        // Looks inside the folder used as a target too, since a file moved into it would not show
        // in the listing above.
        EXPECT_TRUE(entries(target("carpeta")).isEmpty());
    }
    EXPECT_TRUE(opened.isEmpty());
    // After failures only, there is no exported file to name.
    EXPECT_TRUE(exporter.ExportedFile().isEmpty());
}

// The descriptors of this process open on files of the scratch folders of workbooks.
QStringList scratchHandles()
{
    // Each entry under /proc/self/fd is a link to what the descriptor holds. A file deleted while
    // open still shows its old path there, so this finds handles that a folder listing cannot.
    QStringList open;
    const QDir descriptors("/proc/self/fd");
    // QDir::System is needed because Qt counts broken links as system entries, and the link to a
    // deleted file is one.
    for (const QString& name :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString file = QFile::symLinkTarget(descriptors.filePath(name));
        if (file.contains("/nuvrel-libro-")) open << file;
    }
    return open;
}

// A temporary folder of the test's own, so that what the exporter leaves there can be seen.
class OwnTemporaryFolder
{
public:
    // The folder is made before the body changes TMPDIR, so it lies in the usual temporary place.
    // Later lookups of the temporary folder land inside it until the destructor puts the old value
    // back.
    OwnTemporaryFolder() : previous_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
    ~OwnTemporaryFolder() { qputenv("TMPDIR", previous_); }
    QString path() const { return dir_.path(); }

private:
    // Removed with its contents when the object goes, after the destructor body has restored
    // TMPDIR.
    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(ExcelExportTest, AWorkbookThatFailsOnAFullDiskLeavesNoFileOrHandleAndTheNextOneWorks)
{
    const OwnTemporaryFolder temporal;
    // Gives 1200 records. The two long notes of each round come to about 52 MB of UTF-8 over the
    // whole loop, before any compression, so that even the largest limit below is reached.
    for (int i = 0; i < 400; ++i)
        data.AddRows();
    exporter.FileName = target();
    // Growing limits make the write fail at different points, from almost at once to well into the
    // data.
    for (const rlim_t limit : {rlim_t(4 * 1024), rlim_t(64 * 1024), rlim_t(1024 * 1024)}) {
        SCOPED_TRACE(limit);
        {
            // The inner block ends the limit before the checks, and so before the final export,
            // which must succeed with the same exporter.
            const FileSizeLimit full(limit);
            EXPECT_THROW(exporter.ExportDataset(), Exception);
        }
        EXPECT_TRUE(scratchHandles().isEmpty()) << scratchHandles().join(", ").toStdString();
        EXPECT_TRUE(entries(temporal.path()).isEmpty()) << entries(temporal.path()).join(", ").toStdString();
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(", ").toStdString();
    }
    exporter.ExportDataset();
    EXPECT_EQ(SheetRows(ReadWorkbook(target())).size(), 1 + 400 * 3);
    EXPECT_TRUE(scratchHandles().isEmpty());
    EXPECT_TRUE(entries(temporal.path()).isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList{"libro.xlsx"});
}

TEST(ExcelExportWorkbooks, OnlyTheTemporaryFoldersWorkbooksOlderThanADayGoAtTheEnd)
{
    const OwnTemporaryFolder temporal;
    // Read once and used both to date the files and as the moment of the clean-up, so a slow run
    // cannot shift an age across the limit.
    const QDateTime now = QDateTime::currentDateTime();
    // The age cases lie an hour either side of one day, at 25 and 23 hours. The last two are old
    // enough but miss the prefix or the extension, so both parts of the name must match.
    const struct {
        const char* name;
        qint64 ageSeconds;
        bool goes;
    } cases[] = {
        {"Exportar-viejo.xlsx", 25 * 3600, true}, {"Exportar-reciente.xlsx", 23 * 3600, false},
        {"Exportar-hoy.xlsx", 0, false},          {"Informe-viejo.xlsx", 48 * 3600, false},
        {"Exportar-viejo.xls", 48 * 3600, false},
    };
    for (const auto& c : cases) {
        QFile file(QDir(temporal.path()).filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Writes out the buffered byte first; written later, at closing, it would set the
        // modification time back to the present.
        file.flush();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    }
    // The ages are measured against the moment passed in.
    TvxExcelExport::RemoveOldWorkbooks(now);
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(QDir(temporal.path()).filePath(c.name)), !c.goes) << c.name;
}

TEST_F(ExcelExportTest, WithoutATargetEachExportGetsANewFileInTheTemporaryFolder)
{
    data.AddRows();
    exporter.ExportDataset();
    exporter.ExportDataset();
    ASSERT_EQ(opened.size(), 2);
    for (const QString& path : opened) {
        const QFileInfo info(path);
        // Compares the folder alone, since the name differs with each export.
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(info.suffix(), "xlsx");
        EXPECT_EQ(rowTexts(SheetRows(ReadWorkbook(path)), 1).first(), "7");
    }
    // The second export must not overwrite the first, which may still be open in another program.
    EXPECT_NE(opened[0], opened[1]);
    // This test uses the real temporary folder, so it removes its own workbooks.
    for (const QString& path : opened)
        QFile::remove(path);
}

TEST_F(ExcelExportTest, PermissionsAreThoseOfANewFileOfTheFileReplacedOrOwnerOnlyInTheTemporaryFolder)
{
    data.AddRows();
    // A file made the plain way shows what the process's umask gives here, so the test does not
    // rely on one fixed mode.
    QFile probe(target("probe"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();
    exporter.FileName = target("nuevo.xlsx");
    exporter.ExportDataset();
    EXPECT_EQ(modeOf(target("nuevo.xlsx")), modeOf(target("probe")));

    // A mode unlike the usual default, so that keeping it can be told from making a new file:
    // owner read and write, group read, 0x6040 in Qt's digits.
    const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target("nuevo.xlsx"), kept));
    exporter.ExportDataset();
    EXPECT_EQ(modeOf(target("nuevo.xlsx")), static_cast<int>(kept));

    // Without a name the workbook goes to the temporary folder, which other users may share, so
    // neither group nor others may read or write it.
    exporter.FileName.clear();
    exporter.ExportDataset();
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(exporter.ExportedFile()) & others);
    QFile::remove(exporter.ExportedFile());
}

TEST_F(ExcelExportTest, AWorkbookThatCannotBeOpenedStaysAndIsNamed)
{
    data.AddRows();
    exporter.FileName = target();
    // Refusing to open is not a failed write: the error is raised, yet the finished workbook stays
    // on disk and ExportedFile still names it for the user to find.
    exporter.Opener = [](const QString&) { return false; };
    try {
        exporter.ExportDataset();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(target())) << e.what();
    }
    EXPECT_EQ(exporter.ExportedFile(), target());
    EXPECT_EQ(rowTexts(SheetRows(ReadWorkbook(target())), 1).size(), 11);
}

TEST_F(ExcelExportTest, NeedsAnOpenDataSetAndHoldsNoneAfterDisconnect)
{
    exporter.Disconnect();
    EXPECT_EQ(exporter.Dataset(), nullptr);
    EXPECT_THROW(exporter.ExportDataset(), Exception);

    // Connecting again makes the closed data set the only reason left for the second error.
    exporter.SetDataset(&data.set);
    data.set.Close();
    EXPECT_THROW(exporter.ExportDataset(), Exception);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(ExcelExportOpener, ANewExporterTakesTheDefaultOpener)
{
    QStringList opened;
    // The default is shared by the whole process and an exporter built after this call takes it,
    // so it has to be set before the exporter is made.
    TvxExcelExport::TOpener previous = TvxExcelExport::SetDefaultOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    TypedDataSet data;
    QTemporaryDir dir;
    TvxExcelExport exporter;
    exporter.SetDataset(&data.set);
    exporter.FileName = dir.filePath("libro.xlsx");
    exporter.ExportDataset();
    // Has to be put back: the function above refers to the local list, which is gone once the test
    // returns.
    TvxExcelExport::SetDefaultOpener(previous);
    EXPECT_EQ(opened, QStringList{dir.filePath("libro.xlsx")});
}

} // namespace
