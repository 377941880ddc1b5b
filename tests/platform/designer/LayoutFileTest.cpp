// Layout files: a round trip of every band and element kind with non-default properties, and files
// that are refused (missing, truncated, corrupt, foreign, another connection) leaving the open
// layout as it was; saving keeps a backup and never leaves a half-written file.

#include "platform/designer/QRepDesigner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace qrd;

class LayoutFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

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
        report.Page().SetOrientation(poLandscape);
        report.Page().SetTopMargin(120);
        report.Page().SetLeftMargin(80);
        report.Page().SetColumns(2);
        report.Page().SetColumnSpace(35);
        report.SetOptions(LastPageFooter);
        report.SetPrintIfEmpty(false);
        report.SetFont(TFont(QStringLiteral("Courier New"), 11, fsBold | fsItalic, clNavy));
        report.Frame().DrawTop = true;
        report.Frame().Width = 3;
        report.SetFunction(QStringLiteral("PAGENUMBER"));
        report.SetFunction(QStringLiteral("DOBLE"), QStringLiteral("2*2"));
        report.PrinterSettings().PrinterIndex = 2;

        auto query = std::make_unique<TLayoutQuery>();
        query->SetName(QStringLiteral("Query1"));
        query->SetDatabaseName(QStringLiteral("DBNuvrel"));
        query->SQL() << QStringLiteral("select cod_empl, ape_empl, foto") << QStringLiteral("from bi_emple");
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
        auto* child = new TQRDesignChildBand(&report);
        child->setObjectName(QStringLiteral("Hija"));
        child->SetParentBand(detail);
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
        label->SetCaption(QStringLiteral("Título \"con\" comillas"));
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
    TDesignQuickReport report;
    TQRepDesigner designer;
};

TEST_F(LayoutFileTest, EveryKindAndPropertyComesBackAsItWasSaved)
{
    BuildEveryKind();
    const QString file = path(QStringLiteral("todo.QR2"));
    designer.SetModified(true);
    designer.SaveReport(file);
    EXPECT_FALSE(designer.Modified());

    TDesignQuickReport other;
    TQRepDesigner loader;
    loader.RuntimeMessages = SpanishMessages();
    loader.SetQReport(&other);
    loader.SetModified(true);
    loader.LoadReport(file);
    EXPECT_FALSE(loader.Modified());

    // Written again, the loaded layout gives the same bytes: nothing was lost or changed.
    EXPECT_EQ(WriteLayout(other, loader.DataSets()), read(file));

    ASSERT_EQ(other.BandCount(), 6);
    ASSERT_EQ(loader.DataSets().size(), 1u);
    TLayoutQuery* q = loader.DataSets().front();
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
    const QByteArray before = WriteLayout(report, designer.DataSets());
    designer.SetModified(true);

    QByteArray otherConnection = bytes;
    otherConnection.replace("\"DBNuvrel\"", "\"DBNuvrel1\"");
    QByteArray unknownClass = bytes;
    unknownClass.replace("\"sysdata\"", "\"chart\"");
    QByteArray danglingBand = bytes;
    danglingBand.replace("\"parentBand\": \"Detalle\"", "\"parentBand\": \"Nadie\"");
    QByteArray badMargin = bytes;
    badMargin.replace("\"top\": 120", "\"top\": -5");
    QByteArray newer = bytes;
    newer.replace("\"version\": 1", "\"version\": 2");
    const QString error = QStringLiteral("Error en archivo de reporte!");
    const struct {
        const char* name;
        QByteArray content;
        bool foreign;
    } cases[] = {
        {"truncado", bytes.left(bytes.size() / 2), false},
        {"corrupto", QByteArray(bytes).replace("\"left\":", "\"left\": \"x\", \"y\":"), false},
        {"otra-conexion", otherConnection, false},
        {"clase-desconocida", unknownClass, false},
        {"banda-inexistente", danglingBand, false},
        {"margen-negativo", badMargin, false},
        {"version-nueva", newer, false},
        {"vacio", QByteArray(), true},
        {"binario", QByteArray("TPF0\x0eTDesignQuickReport\x0bQuickReport", 36), true},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".QR2"));
        write(file, c.content);
        try {
            designer.LoadReport(file);
            ADD_FAILURE() << c.name << " was loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(error)) << c.name << ": " << e.Message().toStdString();
            EXPECT_EQ(e.Message().contains(QStringLiteral("no es un diseño")), c.foreign) << c.name;
        }
        EXPECT_EQ(WriteLayout(report, designer.DataSets()), before) << c.name;
        EXPECT_TRUE(designer.Modified()) << c.name;
    }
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
    report.SetReportTitle(QStringLiteral("Otro título"));
    designer.SaveReport(file);
    EXPECT_EQ(TQRepDesigner::BackupFileName(file), path(QStringLiteral("DISENO.~QR2")));
    EXPECT_EQ(read(TQRepDesigner::BackupFileName(file)), first);
    EXPECT_NE(read(file), first);

    // A folder that does not exist, and a name longer than a file name may be: refused whole.
    const QString missingFolder = path(QStringLiteral("no/existe/x.QR2"));
    const QString longName = path(QString(300, QLatin1Char('a')) + QStringLiteral(".QR2"));
    for (const QString& target : {missingFolder, longName}) {
        designer.SetModified(true);
        try {
            designer.SaveReport(target);
            ADD_FAILURE() << "saved to " << target.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Error escribiendo %1!").arg(target));
        }
        EXPECT_TRUE(designer.Modified());
    }
    // Nothing else was written in the folder (no file under a cut name, no temporary left behind).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

} // namespace
