// Layout files: a round trip of every band and element kind with non-default properties, and files
// that are refused (missing, truncated, corrupt, foreign, another connection) leaving the open
// layout as it was; saving keeps a backup and never leaves a half-written file.

#include "platform/designer/QRepDesigner.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

using namespace qrd;

// Saves report layouts through a designer, loads them into a second one and provokes failures of
// both, checking the error texts and that the open layout and the files on disk stay as they were.
// The fixture holds one report attached to one designer; tests fill it with BuildEveryKind, save
// it in the temporary folder and examine the bytes or objects that come back. WriteLayout is the
// measure of equality, since it turns a report and its data sets into bytes without a file.
// TroubledFolder supplies the places where a save must fail and undoes them in its destructor.
class LayoutFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so no test runs without a usable
        // folder.
        ASSERT_TRUE(dir.isValid());
        // The refusal tests compare whole Spanish texts, so the table has to be in place before a
        // load or save fails.
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // ASSERT_TRUE returns from this helper alone; the calling test goes on with its next line. The
    // bytes are flushed when f goes out of scope and closes.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gives an empty array for a file that cannot be opened, just as for an empty one, so a match
    // with known non-empty bytes also shows that the file exists.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A layout with every band and element kind, each property away from its default.
    void BuildEveryKind()
    {
        report.setObjectName(QStringLiteral("QuickReport"));
        report.SetReportTitle(QStringLiteral("Contratos ñandú"));
        report.SetUnits(Inches);
        report.SetZoom(150);
        report.Page().SetPaperSize(Letter);
        // Landscape makes the long side of Letter the width: 279.4 mm, the figure quoted when the
        // margins are refused below, while the file keeps the upright 2159 tenths.
        report.Page().SetOrientation(poLandscape);
        // Page lengths are tenths of a millimetre whatever the units set above, so 120 is 12 mm.
        // The refusal test searches the saved text for this margin, the left one, the column count
        // and the zoom, so a change here must be made there too.
        report.Page().SetTopMargin(120);
        report.Page().SetLeftMargin(80);
        report.Page().SetColumns(2);
        report.Page().SetColumnSpace(35);
        report.SetOptions(LastPageFooter);
        report.SetPrintIfEmpty(false);
        report.SetFont(TFont(QStringLiteral("Courier New"), 11, fsBold | fsItalic, clNavy));
        report.Frame().DrawTop = true;
        report.Frame().Width = 3;
        // One function without an expression and one with it, so that both forms pass through the
        // file.
        report.SetFunction(QStringLiteral("PAGENUMBER"));
        report.SetFunction(QStringLiteral("DOBLE"), QStringLiteral("2*2"));
        report.PrinterSettings().PrinterIndex = 2;

        // The move hands the query over to the designer; q is the plain pointer through which the
        // report, bands and elements below share this one data set.
        auto query = std::make_unique<TLayoutQuery>();
        query->SetName(QStringLiteral("Query1"));
        query->SetDatabaseName(QStringLiteral("DBNuvrel"));
        query->SQL() << QStringLiteral("select cod_empl, ape_empl, foto") << QStringLiteral("from bi_emple");
        // The two fields differ in their flag, so a loader that gave both the same value would
        // write different bytes.
        query->FieldDefs() = {{QStringLiteral("cod_empl"), QStringLiteral("Código"), true},
                              {QStringLiteral("foto"), QStringLiteral("Foto"), false}};
        TLayoutQuery* q = designer.AddDataSet(std::move(query));
        report.SetDataSet(q);

        auto* title = new TQRDesignBand(&report, rbTitle);
        title->setObjectName(QStringLiteral("Titulo"));
        title->SetLength(150);
        title->SetColor(clSilver);
        title->Frame().DrawBottom = true;
        SetBlockChange(title, true);
        auto* detail = new TQRDesignBand(&report, rbDetail);
        detail->setObjectName(QStringLiteral("Detalle"));
        detail->SetForceNewPage(true);
        // Detalle, Hija and Nieta form a chain of three, which the refusal test closes into a ring
        // by naming Nieta as the parent of Hija.
        auto* child = new TQRDesignChildBand(&report);
        child->setObjectName(QStringLiteral("Hija"));
        child->SetParentBand(detail);
        auto* grandChild = new TQRDesignChildBand(&report);
        grandChild->setObjectName(QStringLiteral("Nieta"));
        grandChild->SetParentBand(child);
        // Created before the group, because SetFooterBand needs a pointer to it.
        auto* footer = new TQRDesignBand(&report, rbGroupFooter);
        footer->setObjectName(QStringLiteral("PieGrupo"));
        auto* sub = new TQRDesignSubdetail(&report);
        sub->setObjectName(QStringLiteral("Sub"));
        sub->SetDataSet(q);
        sub->SetHeaderBand(title);
        sub->SetPrintIfEmpty(true);
        sub->SetLink({QStringLiteral("cod_empl")}, {QStringLiteral("cod_empl")});
        auto* group = new TQRDesignGroup(&report);
        group->setObjectName(QStringLiteral("Grupo"));
        group->SetExpression(QStringLiteral("cod_empr"));
        group->SetFooterBand(footer);
        group->SetMaster(sub);
        group->SetEnabled(false);

        auto* label = new TQRDesignLabel(title);
        label->setObjectName(QStringLiteral("Etiqueta"));
        // The quotes have to be escaped in the file and the accents encoded, so this caption
        // exercises both.
        label->SetCaption(QStringLiteral("Título \"con\" comillas"));
        // Fractions of a unit on purpose: a loader that rounded 10.5 or 20.25 to a whole number
        // would write different bytes.
        label->SetSize(10.5, 20.25, 300, 50);
        label->SetAlignment(taCenter);
        label->SetAutoSize(true);
        label->SetWordWrap(true);
        label->SetTransparent(true);
        label->SetTag(7);
        label->Frame().DrawLeft = true;
        label->Frame().Style = psDash;
        SetBlockEdit(label, true);
        auto* text = new TQRDesignDBText(detail);
        text->setObjectName(QStringLiteral("Campo"));
        text->SetDataSet(q);
        text->SetDataField(QStringLiteral("ape_empl"));
        text->SetMask(QStringLiteral("#,##0"));
        text->SetAutoStretch(true);
        auto* expr = new TQRDesignExpr(footer);
        expr->setObjectName(QStringLiteral("Total"));
        expr->SetExpression(QStringLiteral("SUM(sue_basi)"));
        expr->SetResetAfterPrint(true);
        expr->SetMaster(sub);
        expr->SetAlignment(taRightJustify);
        auto* sys = new TQRDesignSysdata(child);
        sys->setObjectName(QStringLiteral("Pagina"));
        sys->SetData(qrsPageNumber);
        sys->SetText(QStringLiteral("Página "));
        auto* memo = new TQRDesignMemo(child);
        memo->setObjectName(QStringLiteral("Nota"));
        // The empty line in the middle has to survive; dropping it would turn three lines into
        // two.
        memo->SetLines({QStringLiteral("uno"), QString(), QStringLiteral("tres")});
        memo->SetColor(clYellow);
        auto* shape = new TQRDesignShape(sub);
        shape->setObjectName(QStringLiteral("Circulo"));
        shape->SetShape(qrsCircle);
        shape->Brush() = TBrush{clRed, bsDiagCross};
        shape->Pen() = TPen{clBlue, 3, psDashDot, 9};
        auto* image = new TQRDesignImage(detail);
        image->setObjectName(QStringLiteral("Logo"));
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(QColor(10, 20, 30));
        // One odd pixel in the last column of the last row shows whether the picture comes back
        // whole, the right way round and without lossy compression.
        picture.setPixel(2, 1, qRgb(200, 100, 50));
        image->Picture().SetImage(picture);
        image->SetStretch(true);
        image->SetCenter(true);
        image->SetSize(0, 0, 400, 300);
        auto* dbimage = new TQRDesignDBImage(detail);
        dbimage->setObjectName(QStringLiteral("FotoEmpleado"));
        dbimage->SetDataSet(q);
        dbimage->SetDataField(QStringLiteral("foto"));
        dbimage->SetStretch(false);
        auto* rich = new TQRDesignRichtext(detail);
        rich->setObjectName(QStringLiteral("Rico"));
        rich->SetLines(QStringLiteral("{\\rtf1\\ansi {\\b negrita}\\par}"));
        rich->SetAutoStretch(true);
        auto* dbrich = new TQRDesignDBRichtext(detail);
        dbrich->setObjectName(QStringLiteral("RicoCampo"));
        dbrich->SetDataSet(q);
        dbrich->SetDataField(QStringLiteral("ape_empl"));
        dbrich->SetAlignment(taCenter);
    }

    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the designer goes before the report it points to.
    TDesignQuickReport report;
    TQRepDesigner designer;
};

TEST_F(LayoutFileTest, EveryKindAndPropertyComesBackAsItWasSaved)
{
    BuildEveryKind();
    const QString file = path(QStringLiteral("todo.QR2"));
    // Set first, so that the check after the save shows that saving cleared the flag and not that
    // it was clear from the start.
    designer.SetModified(true);
    designer.SaveReport(file);
    EXPECT_FALSE(designer.Modified());

    // A separate report and designer, so that nothing still in memory from the saved layout can
    // stand in for something the file lacks.
    TDesignQuickReport other;
    TQRepDesigner loader;
    loader.RuntimeMessages = SpanishMessages();
    loader.SetQReport(&other);
    loader.SetModified(true);
    loader.LoadReport(file);
    EXPECT_FALSE(loader.Modified());

    // Written again, the loaded layout gives the same bytes: nothing was lost or changed.
    EXPECT_EQ(WriteLayout(other, loader.DataSets()), read(file));

    // Title, detail, two child bands, group footer, subdetail and group make seven.
    ASSERT_EQ(other.BandCount(), 7);
    ASSERT_EQ(loader.DataSets().size(), 1u);
    TLayoutQuery* q = loader.DataSets().front();
    // References are compared as pointers: the loaded report must point to the loader's own query,
    // not merely to one with the same name. The band checks below do the same for footer, master
    // and parent.
    EXPECT_EQ(other.DataSet(), q);
    EXPECT_EQ(q->SQL().size(), 2);
    EXPECT_EQ(q->FieldDefs().size(), 2u);
    auto* text = other.findChild<TQRDesignDBText*>(QStringLiteral("Campo"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->DataSet(), q);
    auto* group = other.findChild<TQRDesignGroup*>(QStringLiteral("Grupo"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->FooterBand(), other.findChild<TQRDesignBand*>(QStringLiteral("PieGrupo")));
    EXPECT_EQ(group->Master(), other.findChild<TQRDesignSubdetail*>(QStringLiteral("Sub")));
    auto* child = other.findChild<TQRDesignChildBand*>(QStringLiteral("Hija"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ParentBand(), other.findChild<TQRDesignBand*>(QStringLiteral("Detalle")));
    auto* image = other.findChild<TQRDesignImage*>(QStringLiteral("Logo"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Parent(), other.findChild<TQRDesignBand*>(QStringLiteral("Detalle")));
    // The pixel that differs from the fill, at the same place as in BuildEveryKind.
    EXPECT_EQ(image->Picture().Image().pixel(2, 1), qRgb(200, 100, 50));
    EXPECT_TRUE(BlockEdit(other.findChild<TQRDesignLabel*>(QStringLiteral("Etiqueta"))));
    EXPECT_EQ(other.Page().Width(), report.Page().Width());
    EXPECT_EQ(other.Font(), report.Font());
}

TEST_F(LayoutFileTest, RefusedFilesLeaveTheOpenLayoutAsItWas)
{
    BuildEveryKind();
    const QString good = path(QStringLiteral("bueno.QR2"));
    designer.SaveReport(good);
    const QByteArray bytes = read(good);
    // Taken from memory and compared again after each refusal. The data sets are included, because
    // a failed load could replace them while the report itself stayed the same.
    const QByteArray before = WriteLayout(report, designer.DataSets());
    // Raised so that a refused load which cleared the flag, as a successful one does, would be
    // noticed.
    designer.SetModified(true);

    // The quotes on both sides limit the match to the whole connection name, and the new name
    // differs by one character, so a comparison of prefixes would not be enough to refuse it. If
    // the pattern were not found, the copy would stay a good file and the test would fail with
    // "was loaded".
    QByteArray otherConnection = bytes;
    otherConnection.replace("\"DBNuvrel\"", "\"DBNuvrel1\"");
    QByteArray unknownClass = bytes;
    unknownClass.replace("\"sysdata\"", "\"chart\"");
    // Hija now names a parent that is not in the file, so the reference cannot be resolved.
    QByteArray danglingBand = bytes;
    danglingBand.replace("\"parentBand\": \"Detalle\"", "\"parentBand\": \"Nadie\"");
    // Just a little below the lower limit: the message quotes the range as 0 to 1000000.
    QByteArray badMargin = bytes;
    badMargin.replace("\"top\": 120", "\"top\": -5");
    QByteArray newer = bytes;
    newer.replace("\"version\": 1", "\"version\": 2");
    // Makes a copy with one text replaced and first checks that the text is there, so that a
    // change in the file format is reported as such. The deduced return type is a value, so the
    // reference that replace returns is copied before the temporary it refers to is gone.
    const auto changed = [&](const QByteArray& from, const char* to) {
        EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
        return QByteArray(bytes).replace(from, to);
    };
    // Calculated from the report's font instead of written as a number, so the search text follows
    // whatever height 11 points gives.
    const QByteArray fontHeight = "\"height\": " + QByteArray::number(report.Font().Height());
    const QString error = QStringLiteral("Error en archivo de reporte!");
    // The arithmetic behind three of the rows: margins of 280 and 10 mm exceed the width of 279.4
    // mm; 100 columns have 99 gaps of 3.5 mm, 346.5 mm together, again more than the width; and a
    // paper width of 0.001 tenths is 0.0001 mm, reported as the length because the page is
    // landscape.
    const struct {
        const char* name;
        // In the corrupt row the text stays well formed: "left" becomes a string and its number
        // moves to a new key "y", so the type check has to catch it. The binary row gives its size
        // outright: 4 + 1 + 18 + 1 + 11 = 35 characters, and the literal's closing zero makes 36.
        QByteArray content;
        const char* reason; // the second line, or the start of it
    } cases[] = {
        {"truncado", bytes.left(bytes.size() / 2), "El archivo está incompleto o dañado"},
        {"corrupto", QByteArray(bytes).replace("\"left\":", "\"left\": \"x\", \"y\":"),
         "Falta el valor \"left\" o no es del tipo debido (opciones del reporte)"},
        {"otra-conexion", otherConnection, "La conexión no es DBNuvrel (conjunto de datos Query1)"},
        {"clase-desconocida", unknownClass, "Clase de elemento desconocida \"chart\" (elemento Pagina)"},
        {"banda-inexistente", danglingBand, "Banda \"Nadie\" desconocida o de otra clase (banda Hija)"},
        {"margen-negativo", badMargin,
         "El valor \"top\" (-5) está fuera de los límites (0 a 1000000) (opciones del reporte)"},
        {"version-nueva", newer, "El diseño fue hecho por una versión más nueva del programa (formato 2"},
        {"margenes-mas-anchos", changed("\"left\": 80,", "\"left\": 2800,"),
         "Los márgenes izquierdo (280 mm) y derecho (10 mm) no dejan espacio en el ancho del papel "
         "(279.4 mm) (opciones del reporte)"},
        {"cien-columnas", changed("\"columns\": 2,", "\"columns\": 100,"), "100 columnas con 3.5 mm"},
        {"papel-diminuto",
         changed("\"paper\": 4,", "\"paper\": 7,").replace("\"paperWidth\": 2159", "\"paperWidth\": 0.001"),
         "El largo del papel (0.0001 mm) está fuera de los límites (10 mm a 2000 mm)"},
        {"bandas-hijas-en-anillo", changed("\"parentBand\": \"Detalle\"", "\"parentBand\": \"Nieta\""),
         "La banda Nieta no puede ser hija de Hija: las bandas serían hijas una de otra (banda Nieta)"},
        {"zoom-cero", changed("\"zoom\": 150", "\"zoom\": 0"), "El valor \"zoom\" (0)"},
        {"alto-de-fuente", changed(fontHeight, "\"height\": -5000"), "El valor \"height\" (-5000)"},
        {"vacio", QByteArray(), "El archivo no es un diseño de reporte de este programa"},
        {"binario", QByteArray("TPF0\x0eTDesignQuickReport\x0bQuickReport", 36),
         "El archivo no es un diseño de reporte de este programa (formato nuvrel-qr2)."},
    };
    // The same designer and report serve the whole table, so damage done by one refused file would
    // also show in the cases after it.
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".QR2"));
        write(file, c.content);
        try {
            designer.LoadReport(file);
            ADD_FAILURE() << c.name << " was loaded";
        } catch (const Exception& e) {
            // The designer's text, and under it what was wrong.
            const QStringList lines = e.Message().split(u'\r');
            // Fatal, because lines[1] is read below and would be out of range if the message had a
            // single line.
            ASSERT_EQ(lines.size(), 2) << c.name << ": " << e.Message().toStdString();
            EXPECT_EQ(lines[0], error) << c.name;
            // Several reasons in the table are just the beginning of the line, hence a comparison
            // of the start; the full stop checked next shows that the sentence was finished.
            EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(c.reason)))
                << c.name << ": " << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(u'.')) << c.name;
        }
        EXPECT_EQ(WriteLayout(report, designer.DataSets()), before) << c.name;
        EXPECT_TRUE(designer.Modified()) << c.name;
    }
    // A missing file has a message of its own with the path in it, and no second line with a
    // reason.
    try {
        designer.LoadReport(path(QStringLiteral("no-existe.QR2")));
        ADD_FAILURE() << "a missing file was loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Archivo de reporte %1 no encontrado!").arg(path("no-existe.QR2")));
    }
}

TEST_F(LayoutFileTest, SavingKeepsABackupAndFailsWithoutTouchingAnything)
{
    BuildEveryKind();
    const QString file = path(QStringLiteral("DISENO.QR2"));
    designer.SaveBackupFiles = true;
    designer.SaveReport(file);
    EXPECT_FALSE(QFile::exists(TQRepDesigner::BackupFileName(file))); // nothing to keep the first time
    const QByteArray first = read(file);
    // Changes the content, so that the backup and the new file can be told apart.
    report.SetReportTitle(QStringLiteral("Otro título"));
    designer.SaveReport(file);
    // The tilde goes in front of the extension and the rest of the path stays: DISENO.QR2 becomes
    // DISENO.~QR2.
    EXPECT_EQ(TQRepDesigner::BackupFileName(file), path(QStringLiteral("DISENO.~QR2")));
    EXPECT_EQ(read(TQRepDesigner::BackupFileName(file)), first);
    EXPECT_NE(read(file), first);

    // A folder that does not exist, and a name longer than a file name may be: refused whole.
    const QString missingFolder = path(QStringLiteral("no/existe/x.QR2"));
    // 300 letters and the extension make 304 characters, above the usual limit of 255 for one
    // name.
    const QString longName = path(QString(300, QLatin1Char('a')) + QStringLiteral(".QR2"));
    const struct {
        QString target;
        // Empty where the wording is not compared; the second line must then still hold more than
        // one character, so a bare full stop does not pass as a reason.
        QString reason;
    } cases[] = {
        {missingFolder, QStringLiteral("La carpeta %1 no existe.").arg(path(QStringLiteral("no/existe")))},
        {longName, QString()},
    };
    for (const auto& c : cases) {
        designer.SetModified(true);
        try {
            designer.SaveReport(c.target);
            ADD_FAILURE() << "saved to " << c.target.toStdString();
        } catch (const Exception& e) {
            const QStringList lines = e.Message().split(u'\r');
            ASSERT_EQ(lines.size(), 2) << e.Message().toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Error escribiendo %1!").arg(c.target));
            if (!c.reason.isEmpty()) {
                EXPECT_EQ(lines[1], c.reason);
            }
            EXPECT_GT(lines[1].size(), 1);
        }
        EXPECT_TRUE(designer.Modified());
    }
    // Nothing else was written in the folder (no file under a cut name, no temporary left behind).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(LayoutFileTest, WhatTheDesignerSavesOpensAgainHoweverFarAnElementIsTaken)
{
    QComboBox fontName, fontSize;
    QPushButton bold, italic, underline;
    // Connects the size box to the designer, so that the signal emitted in the last case reaches
    // the selected label as if the user had typed the size.
    designer.BindFontControls(&fontName, &fontSize, &bold, &italic, &underline);
    const struct {
        const char* name;
        // Receives the label, but the moves, the sizing and the font act on the selection, so the
        // label must be selected before this is called.
        std::function<void(TQRPrintable*)> user;
    } cases[] = {
        {"largest size",
         [&](TQRPrintable* e) { designer.SetElementBounds(e, QRect(0, 0, INT_MAX, INT_MAX), false); }},
        {"largest size moved right and down",
         [&](TQRPrintable* e) {
             designer.SetElementBounds(e, QRect(0, 0, INT_MAX, INT_MAX), false);
             designer.MoveSelection(INT_MAX, INT_MAX);
             // The second move starts from where the first one stopped, so a position that merely
             // came through one huge step is pushed again.
             designer.MoveSelection(INT_MAX, INT_MAX);
         }},
        {"moved far left and up", [&](TQRPrintable*) { designer.MoveSelection(INT_MIN, INT_MIN); }},
        {"sized past the largest", [&](TQRPrintable*) { designer.ResizeSelection(INT_MAX, INT_MAX); }},
        {"a font of 5000 points",
         [&](TQRPrintable*) { emit fontSize.textActivated(QStringLiteral("5000")); }},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty layout, which also lets the names Detalle and Etiqueta be
        // used again.
        ClearLayout(report);
        report.SetZoom(300);
        auto* band = new TQRDesignBand(&report, rbDetail);
        band->setObjectName(QStringLiteral("Detalle"));
        auto* label = new TQRDesignLabel(band);
        label->setObjectName(QStringLiteral("Etiqueta"));
        designer.Select(label);
        c.user(label);
        const QString file = path(QStringLiteral("lejos.QR2"));
        designer.SaveReport(file);

        TDesignQuickReport other;
        TQRepDesigner loader;
        loader.RuntimeMessages = SpanishMessages();
        loader.SetQReport(&other);
        try {
            loader.LoadReport(file);
        } catch (const Exception& e) {
            // Recorded without ending the test, so that the remaining cases still run.
            ADD_FAILURE() << c.name << ": " << e.Message().toStdString();
            continue;
        }
        auto* loaded = other.findChild<TQRDesignLabel*>(QStringLiteral("Etiqueta"));
        ASSERT_NE(loaded, nullptr) << c.name;
        // Saving must not trim the value on its way out: the loaded label has to agree with the
        // one still open, and both have to lie within the limits checked below.
        EXPECT_EQ(loaded->Size().Left, label->Size().Left) << c.name;
        EXPECT_EQ(loaded->Size().Width, label->Size().Width) << c.name;
        // The absolute value, because the case moved far left ends with a negative position.
        EXPECT_LE(std::abs(loaded->Size().Left), LayoutMaxLength) << c.name;
        EXPECT_LE(loaded->Size().Width, LayoutMaxLength) << c.name;
        EXPECT_LE(std::abs(loaded->Font().Height()), LayoutMaxFontHeight) << c.name;
    }
}

// Runs a program; whether it ended well.
bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The order matters: waitForFinished is false when the program could not start or took over 30
    // seconds, and an exit code has meaning only after a normal exit.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A folder on a real disk of its own, full or read-only, or one the user may not write in (for the
// superuser, who may write anywhere, an immutable folder). Put back as it was on every road out.
class TroubledFolder
{
public:
    enum Trouble { Full, ReadOnly, NoPermission };

    // Prepares the folder and leaves ready_ false when a step fails, so the caller can skip this
    // trouble. What was done up to then is remembered in mounted_ and immutable_ for the
    // destructor.
    TroubledFolder(const QString& root, Trouble trouble) : folder_(root + QStringLiteral("/carpeta"))
    {
        QDir().mkpath(folder_);
        if (trouble == NoPermission) {
            // The old files go in first; once the folder is closed to writing they could not be
            // created.
            seed();
            // The superuser ignores permission bits, so the immutable flag takes their place. The
            // assignment inside the expression records the flag only if chattr succeeded.
            ready_ = geteuid() == 0
                         ? (immutable_ = Run(QStringLiteral("chattr"), {QStringLiteral("+i"), folder_}))
                         : QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        // 64 KB of memory as a disk: a layout and its backup fit, another copy of them does not.
        if (!Run(QStringLiteral("mount"),
                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                  QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder_}))
            return;
        // Noted before the steps that follow, so the disk is unmounted even if the read-only
        // remount fails.
        mounted_ = true;
        // After the mount, because files written to the folder earlier would be hidden beneath the
        // new disk.
        seed();
        if (trouble == Full) {
            QFile filler(folder_ + QStringLiteral("/relleno"));
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(1024, 'x');
            // Adds 1 KB at a time until the disk refuses. The flush is needed because QFile
            // buffers: write alone would still report success on a full disk.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            ready_ = true;
        } else {
            ready_ =
                Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder_});
        }
    }
    // The immutable flag comes off first, since permissions cannot be changed while it is set.
    // Write permission is then restored so that the temporary folder around this one can be
    // removed.
    ~TroubledFolder()
    {
        if (immutable_) Run(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_});
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (mounted_) Run(QStringLiteral("umount"), {folder_});
    }

    bool Ready() const { return ready_; }
    QString File() const { return folder_ + QStringLiteral("/DISENO.QR2"); }
    QString Folder() const { return folder_; }
    static QByteArray Old() { return "el diseño de antes"; }
    static QByteArray OldBackup() { return "la copia de antes"; }

private:
    void seed() const
    {
        // Writes known contents under both names, the second taken from the designer's own rule,
        // so a failed save has something it could spoil.
        for (const auto& [name, bytes] :
             {std::pair{File(), Old()}, std::pair{TQRepDesigner::BackupFileName(File()), OldBackup()}}) {
            QFile f(name);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }

    QString folder_;
    bool ready_ = false;
    bool mounted_ = false;
    bool immutable_ = false;
};

TEST_F(LayoutFileTest, AFailedSaveSaysWhyAndKeepsTheFileAndItsBackup)
{
    BuildEveryKind();
    // A layout bigger than what is left on the full disk.
    auto* memo = report.findChild<TQRDesignMemo*>(QStringLiteral("Nota"));
    // 2000 lines of 18 characters are 36,000 characters before any quoting.
    memo->SetLines(QStringList(2000, QStringLiteral("una línea del memo")));
    // With backups on, a save that failed halfway could already have replaced the old backup,
    // which the test looks for.
    designer.SaveBackupFiles = true;
    const struct {
        const char* name;
        TroubledFolder::Trouble trouble;
        const char* reason; // with the folder in place of %1
    } cases[] = {
        {"disco lleno", TroubledFolder::Full, "El disco de la carpeta %1 está lleno."},
        {"solo lectura", TroubledFolder::ReadOnly, "La carpeta %1 está en un disco de solo lectura."},
        {"sin permiso", TroubledFolder::NoPermission, "No tiene permiso para escribir en la carpeta %1."},
    };
    QStringList skipped;
    for (const auto& c : cases) {
        // Declared before the folder and so destroyed after it: the trouble is undone before the
        // temporary folder is deleted.
        QTemporaryDir root;
        TroubledFolder folder(root.path(), c.trouble);
        if (!folder.Ready()) {
            skipped << QString::fromUtf8(c.name);
            continue;
        }
        designer.SetModified(true);
        try {
            designer.SaveReport(folder.File());
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Exception& e) {
            const QStringList lines = e.Message().split(u'\r');
            ASSERT_EQ(lines.size(), 2) << c.name << ": " << e.Message().toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Error escribiendo %1!").arg(folder.File())) << c.name;
            EXPECT_EQ(lines[1], QString::fromUtf8(c.reason).arg(folder.Folder())) << c.name;
        }
        EXPECT_TRUE(designer.Modified()) << c.name;
        // The file and its backup as they were, and nothing half-written beside them.
        EXPECT_EQ(read(folder.File()), TroubledFolder::Old()) << c.name;
        EXPECT_EQ(read(TQRepDesigner::BackupFileName(folder.File())), TroubledFolder::OldBackup()) << c.name;
        // Hidden files are listed too, so a temporary file with a leading dot would be found.
        QStringList left =
            QDir(folder.Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // The filler belongs to the preparation of the full disk, not to the save; in the other
        // folders there is nothing to remove.
        left.removeAll(QStringLiteral("relleno"));
        EXPECT_EQ(left, (QStringList{QStringLiteral("DISENO.QR2"), QStringLiteral("DISENO.~QR2")}))
            << c.name;
    }
    // Comes after the loop, so the troubles that could be prepared have been tested; a failure
    // among them still counts as a failure and not as a skip.
    if (!skipped.isEmpty())
        GTEST_SKIP() << "this user cannot mount a disk of its own: " << skipped.join(", ").toStdString();
}

} // namespace
