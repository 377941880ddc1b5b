// The export by rows over reports of the demo database: each employee's or contract's rows laid out
// side by side in one workbook row, read back by openpyxl, and the statements it refuses.
#include "CatalogoFixture.h"

#include "catalogue/UBProgre.h"
#include "platform/suite/ReadWorkbook.h"
#include "support/ModalDialog.h"

#include <QLabel>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include <map>
#include <set>

namespace
{

using qbe::TComparacion;

// Drives the export by rows through the real main window. A test puts a result into Query1, from a
// catalogue report narrowed by criteria or from a bare statement, then triggers ActExpExcel3 and
// gets the written workbook back as JSON rows, the header first, whose cells hold a type in "t"
// and a value in "v". The expected layout is worked out from Query1 itself, so the result must
// stay open until the comparison is done. Messages gather in shown_ and workbooks in capturados_;
// between them they tell a refusal from an export.
class FilasTest : public CatalogoTest
{
protected:
    // A fatal assertion leaves just the function it stands in, so the base SetUp can fail and
    // still return here; the check keeps the window from being opened on a broken start. The
    // messages are cleared last, after sign-in, so that a later look at shown_ concerns the test's
    // own steps.
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (HasFatalFailure()) return;
        abrirVentana();
        shown_.clear();
    }

    // Opens the report by its menu entry, then runs its query by example with one "entre"
    // criterion from desde to hasta. Guarded sends a failure to the exception handler instead of
    // the test, which is why the messages are checked before the result is. An empty result is
    // refused too, for the comparisons built on it would then pass without comparing anything.
    void narrowReport(int codMenu, const char* campo, const QString& desde, const QString& hasta)
    {
        dobleClic(codMenu);
        vcl::Guarded([&] { window_->DBQbe1->Ejecutar({{campo, TComparacion::entre, desde, hasta}}); });
        ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
        ASSERT_TRUE(window_->Query1->Active());
        ASSERT_GT(window_->Query1->RecordCount(), 0);
    }

    // A statement of no report: its columns show their own names.
    void openStatement(const QString& sql)
    {
        window_->ActReportNuevo->trigger();
        // The assignment replaces the whole statement, so one test can open several in turn.
        window_->Query1->SQL() = QStringList{sql};
        window_->Query1->Open();
    }

    // Runs the export with every column of the field chooser; the rows of the workbook it wrote,
    // empty when none was written.
    QJsonArray exportByRows()
    {
        // The number of workbooks before the export is what shows whether it wrote one: when it
        // has not grown, last() would be a workbook of an earlier export, or nothing at all.
        const qsizetype antes = capturados_.Opened.size();
        // The answer has to be waiting before the action is triggered, because trigger() does not
        // come back while the modal chooser is open. It accepts the chooser without touching the
        // choice of columns.
        const ModalAnswer chooser("FrmCamposExp", [](QWidget* dialogo) {
            auto* aceptar = dialogo->findChild<QPushButton*>("BtnAceptar");
            ASSERT_NE(aceptar, nullptr);
            aceptar->click();
        });
        window_->ActExpExcel3->trigger();
        if (capturados_.Opened.size() == antes) return {};
        return SheetRows(ReadWorkbook(capturados_.Opened.last()));
    }

    // Needs a header row in the array, so the callers assert the number of rows first.
    static QStringList header(const QJsonArray& rows)
    {
        QStringList captions;
        for (const QJsonValue& cell : rows[0].toArray())
            captions << cell["v"].toString();
        return captions;
    }

    // Takes the value from the result by row number, from 0, and column name. For a statement the
    // name is the alias where it has one, such as "periodo" for a.per_acum.
    QVariant valor(int fila, const char* campo) const
    {
        return window_->Query1->ValueAt(fila, window_->Query1->FieldByName(campo)->Index());
    }

    // The single caption the export makes of two columns: both parts lose their outer blanks and
    // are joined by one blank, so "ANA  " and "RUIZ " give "ANA RUIZ".
    QString nombreCompleto(int fila) const
    {
        return valor(fila, "nom_empl").toString().trimmed() + ' ' +
               valor(fila, "ape_empl").toString().trimmed();
    }

    // Google Test builds a new fixture for each test, so the counts taken from this start afresh
    // every time.
    CapturedWorkbooks capturados_;
};

void expectNumber(const QJsonValue& cell, double expected)
{
    EXPECT_EQ(cell["t"].toString(), "number") << cell["v"].toVariant().toString().toStdString();
    EXPECT_DOUBLE_EQ(cell["v"].toDouble(), expected);
}

TEST_F(FilasTest, EachEmployeeIsOneRowWithTheDetailValuesSideBySide)
{
    narrowReport(131, "cod_empl", "10000013", "10000065");
    EXPECT_TRUE(window_->ActExpExcel3->isEnabled());

    // The result's runs of one employee and contract, each with its distinct detail values.
    struct Grupo {
        int primeraFila;
        QList<QStringList> detalles;
    };
    std::vector<Grupo> grupos;
    QString clave;
    for (int fila = 0; fila < window_->Query1->RecordCount(); ++fila) {
        // The separator keeps keys apart that would join into the same digits, as 1 with 23 and 12
        // with 3.
        const QString esta = valor(fila, "cod_empl").toString() + '/' + valor(fila, "nro_cont").toString();
        // A group starts where the key differs from the row before, so the groups follow the order
        // of the result, and the rows of one contract must lie together to form one group.
        if (grupos.empty() || esta != clave) grupos.push_back({fila, {}});
        clave = esta;
        const QStringList detalle{valor(fila, "per_acum").toString(), valor(fila, "cod_conc").toString(),
                                  valor(fila, "val_acum").toString()};
        // Kept in a list and not a set, since the order of first appearance is the order in which
        // the triples are expected across the workbook row.
        if (!grupos.back().detalles.contains(detalle)) grupos.back().detalles << detalle;
    }
    ASSERT_EQ(grupos.size(), 5u); // one current contract with amounts per employee

    const QJsonArray rows = exportByRows();
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_EQ(rows.size(), qsizetype(grupos.size()) + 1);
    const QStringList captions = header(rows);
    qsizetype mas = 0;
    for (const Grupo& g : grupos)
        mas = std::max(mas, g.detalles.size());
    // The header is as wide as the group with the most details needs: five key columns and three
    // for each detail, so 4 details at most would give 17 columns.
    ASSERT_EQ(captions.size(), 5 + 3 * mas);
    EXPECT_EQ(captions.mid(0, 5), QStringList({"Identificación", "Nombres y Apellidos", "Contrato",
                                               "Fecha de Ingreso", "Salario Básico"}));
    for (qsizetype j = 0; j < mas; ++j)
        EXPECT_EQ(captions.mid(5 + 3 * j, 3), QStringList({"Periodo", "Concepto", "Valor"})) << j;

    // Groups and workbook rows are compared by position, the row being one further on because of
    // the header.
    for (size_t g = 0; g < grupos.size(); ++g) {
        SCOPED_TRACE(g);
        const int fila = grupos[g].primeraFila;
        const QJsonArray cells = rows[qsizetype(g) + 1].toArray();
        expectNumber(cells[0], valor(fila, "cod_empl").toDouble());
        EXPECT_EQ(cells[1]["v"].toString(), nombreCompleto(fila));
        expectNumber(cells[2], valor(fila, "nro_cont").toDouble());
        EXPECT_EQ(cells[3]["t"].toString(), "date");
        // The cell comes back as a date with a time, so the expected day is written as its
        // midnight, in the form 2024-04-01T00:00:00.
        EXPECT_EQ(cells[3]["v"].toString(),
                  valor(fila, "fec_ingr").toDate().startOfDay().toString(Qt::ISODate));
        expectNumber(cells[4], valor(fila, "sue_basi").toDouble());
        const QList<QStringList>& detalles = grupos[g].detalles;
        for (qsizetype j = 0; j < mas; ++j) {
            // First column of the detail's triple: the third detail, j = 2, has columns 11, 12 and
            // 13.
            const qsizetype k = 5 + 3 * j;
            if (j >= detalles.size()) {
                // A group with fewer details than the widest leaves its remaining triples empty.
                // The row read back may also end early, hence the second bound.
                for (qsizetype c = k; c < k + 3 && c < cells.size(); ++c)
                    EXPECT_EQ(cells[c]["t"], "empty") << c;
                continue;
            }
            expectNumber(cells[k], detalles[j][0].toDouble());
            EXPECT_EQ(cells[k + 1]["t"].toString(), "text");
            EXPECT_EQ(cells[k + 1]["v"].toString(), detalles[j][1]);
            expectNumber(cells[k + 2], detalles[j][2].toDouble());
        }
    }
}

TEST_F(FilasTest, ByContractTheContractLeadsAndEachDetailTableKeepsItsOwnValues)
{
    narrowReport(132, "nro_cont", "2", "10");
    // Per contract: the distinct concept names and the distinct (period, value) pairs.
    std::map<int, std::set<QString>> conceptos;
    // A multiset, because two periods may have the same amount and both must be exported: (202401,
    // 100) and (202402, 100) give 100 twice.
    std::map<int, std::multiset<double>> valores;
    std::map<int, std::set<std::pair<int, QString>>> pares;
    for (int fila = 0; fila < window_->Query1->RecordCount(); ++fila) {
        const int contrato = valor(fila, "nro_cont").toInt();
        conceptos[contrato].insert(valor(fila, "nom_conc").toString());
        // The result repeats a period and value for different concepts; the second member of
        // insert's answer is true just for a new pair, so a repeated pair adds its value once.
        if (pares[contrato]
                .insert({valor(fila, "per_acum").toInt(), valor(fila, "val_acum").toString()})
                .second)
            valores[contrato].insert(valor(fila, "val_acum").toDouble());
    }

    const QJsonArray rows = exportByRows();
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_EQ(rows.size(), qsizetype(conceptos.size()) + 1);
    const QStringList captions = header(rows);
    EXPECT_EQ(captions.mid(0, 5),
              QStringList({"Contrato", "Identificación", "Nombres y Apellidos", "Tipo", "Cargo"}));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QJsonArray cells = rows[r].toArray();
        const int contrato = cells[0]["v"].toInt();
        SCOPED_TRACE(contrato);
        // Guards the lookups below, since operator[] on a map would add an empty entry for an
        // unknown contract.
        ASSERT_TRUE(conceptos.count(contrato));
        std::set<QString> concepto;
        // Inside this loop the name hides the fixture's valor(), so the result cannot be read
        // through it here.
        std::multiset<double> valor;
        for (qsizetype c = 5; c < cells.size(); ++c) {
            // Must come before the captions are looked at: an empty cell would otherwise add a
            // blank concept or a value of 0. The caption, not the position, then tells which set a
            // cell belongs to.
            if (cells[c]["t"] == "empty") continue;
            if (captions[c] == "Concepto") concepto.insert(cells[c]["v"].toString());
            if (captions[c] == "Valor") valor.insert(cells[c]["v"].toDouble());
        }
        EXPECT_EQ(concepto, conceptos[contrato]);
        EXPECT_EQ(valor, valores[contrato]);
    }
}

// Blanks removed, commas split and keywords found only in lower case: the rules the detail tables
// were once read by would find nothing in this statement, or columns the result lacks.
const QString kAliasYExpresiones =
    "SELECT b.cod_empl, b.nom_empl, b.ape_empl, a.per_acum periodo,\n"
    "       coalesce(a.val_acum, 0) * 1 AS valor, upper(a.cod_conc) concepto\n"
    "FROM bi_emple b\n"
    "JOIN nm_contr c ON c.cod_empr = b.cod_empr AND c.cod_empl = b.cod_empl\n"
    "JOIN nm_acumu a ON a.cod_empr = c.cod_empr AND a.nro_cont = c.nro_cont\n"
    "WHERE b.cod_empl = 10000013\n"
    "ORDER BY b.cod_empl, a.per_acum, a.cod_conc";

// Employee 5 has a former contract without payroll amounts.
const QString kSinDetalles =
    "select bi_emple.cod_empl, bi_emple.nom_empl, bi_emple.ape_empl, nm_contr.nro_cont,\n"
    "       nm_acumu.per_acum, nm_acumu.cod_conc, nm_acumu.val_acum\n"
    "from bi_emple join nm_contr on nm_contr.cod_empr = bi_emple.cod_empr\n"
    "                          and nm_contr.cod_empl = bi_emple.cod_empl\n"
    "     left join nm_acumu on nm_acumu.cod_empr = nm_contr.cod_empr\n"
    "                       and nm_acumu.nro_cont = nm_contr.nro_cont and nm_acumu.per_acum = 202404\n"
    "where bi_emple.cod_empl = 10000065\n"
    "order by bi_emple.cod_empl, nm_contr.nro_cont, nm_acumu.cod_conc";

TEST_F(FilasTest, AliasesAndExpressionsOfTheDetailTableAreItsColumns)
{
    openStatement(kAliasYExpresiones);
    const QJsonArray rows = exportByRows();
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    // The detail table is found under its real name although the statement calls it a, and its
    // columns under their aliases, computed ones included. nm_contr gives no column and so is not
    // listed.
    ASSERT_EQ(window_->FTablasDetalle.size(), 1u);
    EXPECT_EQ(window_->FTablasDetalle[0].Nombre, "nm_acumu");
    EXPECT_EQ(window_->FTablasDetalle[0].Campos, QStringList({"periodo", "valor", "concepto"}));
    ASSERT_EQ(rows.size(), 2);
    const int detalles = window_->Query1->RecordCount();
    const QStringList captions = header(rows);
    // Name and surname share one column, which leaves two key columns before the triples; the
    // second detail row, fila = 1, therefore starts at column 5.
    ASSERT_EQ(captions.size(), 2 + 3 * detalles);
    EXPECT_EQ(captions.mid(0, 5),
              QStringList({"cod_empl", "Nombres y Apellidos", "periodo", "valor", "concepto"}));
    const QJsonArray cells = rows[1].toArray();
    for (int fila = 0; fila < detalles; ++fila) {
        expectNumber(cells[2 + 3 * fila], valor(fila, "periodo").toDouble());
        expectNumber(cells[3 + 3 * fila], valor(fila, "valor").toDouble());
        EXPECT_EQ(cells[4 + 3 * fila]["v"].toString(), valor(fila, "concepto").toString());
    }
}

TEST_F(FilasTest, AnEmployeeContractWithoutDetailRowsKeepsOnlyItsKeysAndASecondExportStartsAnew)
{
    openStatement(kAliasYExpresiones);
    // Run first so that anything the window kept from it, such as its detail columns or their
    // captions, would show up in the second export.
    ASSERT_EQ(exportByRows().size(), 2);
    openStatement(kSinDetalles);
    ASSERT_EQ(valor(0, "nro_cont").toInt(), 9);
    ASSERT_TRUE(valor(0, "per_acum").isNull());
    const QJsonArray rows = exportByRows();
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_EQ(rows.size(), 3); // contracts 9 and 10
    // One row of the result belongs to contract 9, whose detail columns are null from the left
    // join; it must not count as a detail.
    const int detalles = window_->Query1->RecordCount() - 1;
    const QStringList captions = header(rows);
    ASSERT_EQ(captions.size(), 3 + 3 * detalles);
    EXPECT_EQ(captions.mid(0, 6), QStringList({"cod_empl", "Nombres y Apellidos", "nro_cont", "per_acum",
                                               "cod_conc", "val_acum"}));
    const QJsonArray sinDetalles = rows[1].toArray();
    expectNumber(sinDetalles[2], 9);
    for (qsizetype c = 3; c < sinDetalles.size(); ++c)
        EXPECT_EQ(sinDetalles[c]["t"], "empty") << c;
    const QJsonArray conDetalles = rows[2].toArray();
    expectNumber(conDetalles[2], 10);
    // Row 0 belongs to the other contract but to the same employee, so it serves for the name. The
    // details of contract 10 start at row 1, hence the j + 1 below.
    EXPECT_EQ(conDetalles[1]["v"].toString(), nombreCompleto(0));
    for (int j = 0; j < detalles; ++j)
        EXPECT_EQ(conDetalles[4 + 3 * j]["v"].toString(), valor(j + 1, "cod_conc").toString());
}

// Two employees with the same four detail rows: values that join into the same text, a caption
// that holds "Campo" and an empty value must each keep a column of their own.
const QString kDetallesParecidos = "select bi_emple.cod_empl, d.a as \"Campo de Acción\", d.b\n"
                                   "from bi_emple,\n"
                                   "     (select * from (values (1, 'ab', 'c'), (2, 'a', 'bc'), (3, 'x', "
                                   "null), (4, 'y', 'z')) v (n, a, b)) d\n"
                                   "where bi_emple.cod_empl in (10000013, 10000026)\n"
                                   "order by bi_emple.cod_empl, d.n";

TEST_F(FilasTest, DetailValuesThatLookAlikeKeepColumnsOfTheirOwn)
{
    openStatement(kDetallesParecidos);
    const QJsonArray rows = exportByRows();
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_EQ(rows.size(), 3);
    QStringList captions{"cod_empl"};
    for (int i = 0; i < 4; ++i)
        captions << "Campo de Acción"
                 << "b";
    EXPECT_EQ(header(rows), captions);
    // The first two details both join into "abc", and the third has a null in its second column.
    // That null stands before the last detail, so dropping its cell would move "y" and "z" to the
    // left and show here.
    for (qsizetype r = 1; r < 3; ++r) {
        SCOPED_TRACE(r);
        QStringList valores;
        const QJsonArray cells = rows[r].toArray();
        for (qsizetype c = 1; c < cells.size(); ++c)
            valores << cells[c]["v"].toString();
        EXPECT_EQ(valores, QStringList({"ab", "c", "a", "bc", "x", "", "y", "z"}));
    }
}

TEST_F(FilasTest, StatementsItCannotLayOutAreRefusedAndNothingIsExported)
{
    // A statement and the message that must refuse it. The cases cover a result without employee
    // data, a missing order, an order by another column, a detail table taken with an asterisk,
    // and 5000 distinct details for one employee, a number that is already refused.
    struct Caso {
        QString sql;
        QString mensaje;
    };
    const QString sinOrden =
        "Debe generar un Ordenamiento en la consulta por Identificación o Nro. Contrato.";
    const Caso casos[] = {
        {"select nom_conc from nm_conce order by nom_conc",
         "No se puede generar la exportación debido a que no se encuentran los datos del Empleado."},
        {"select cod_empl, nom_empl from bi_emple where cod_empl < 10000100", sinOrden},
        {"select cod_empl, nom_empl from bi_emple where cod_empl < 10000100 order by nom_empl", sinOrden},
        {"select b.cod_empl, a.* from bi_emple b join nm_contr c on c.cod_empr = b.cod_empr and c.cod_empl "
         "= "
         "b.cod_empl join nm_acumu a on a.cod_empr = c.cod_empr and a.nro_cont = c.nro_cont order by "
         "b.cod_empl",
         "La consulta debe nombrar una por una las columnas de la tabla nm_acumu para exportarlas por "
         "filas."},
        {"select 1 as cod_empl, g.n from (select n from generate_series(1, 5000) n) g order by cod_empl",
         "La cantidad de detalles encontrados para el empleado 1 ha superado la cantidad permitida (5000)."
         "Por favor verifique la consulta ejecutada."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sql.toStdString());
        // Cleared for each case, so that the count of one below means this statement's own
        // message.
        shown_.clear();
        openStatement(caso.sql);
        EXPECT_TRUE(exportByRows().isEmpty());
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, "\r\r" + caso.mensaje);
    }
    EXPECT_TRUE(capturados_.Opened.isEmpty());
}

TEST_F(FilasTest, TheLongPassShowsItsCountsAndItsCancelStopsBeforeAnyWorkbook)
{
    dobleClic(131);
    vcl::Guarded([&] { window_->DBQbe1->Ejecutar({}); });
    ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    const int total = window_->Query1->RecordCount();
    // Enough rows for a stop asked for at 500 to fall well before the end of the pass.
    ASSERT_GT(total, 1000);

    // Seen from a timer, so the window lets events through while it counts.
    struct Visto {
        QString total;
        QString conteo;
        QString mensaje;
        bool modal = false;
    };
    // Starts a watcher that notes what the progress window shows and, when pararEn is above 0,
    // presses its cancel button once the count gets there. It writes into the caller's vector by
    // reference, so the vector must outlive the returned timer; both uses declare it outside the
    // timer's block.
    const auto observar = [](std::vector<Visto>& vistos, int pararEn) {
        auto* vigia = new QTimer;
        QObject::connect(vigia, &QTimer::timeout, [&vistos, pararEn] {
            // The watcher also fires when no pass is running, before the window exists or after it
            // is gone.
            if (!FrmProgreso || !FrmProgreso->isVisible()) return;
            vistos.push_back({FrmProgreso->LblTotal->text(), FrmProgreso->LblConteo->text(),
                              FrmProgreso->LblMensaje->text(), FrmProgreso->isModal()});
            // Compared with >= because the count can jump between two ticks, say from 480 to 530.
            // The state is noted before the click, so the reading that led to the stop is in the
            // list.
            if (pararEn > 0 && FrmProgreso->LblConteo->text().toInt() >= pararEn)
                FrmProgreso->BitBtnCancel->click();
        });
        // With an interval of 0 the timer fires whenever events are processed, so it gets its turn
        // during the export just when the pass lets events through.
        vigia->start(0);
        return std::unique_ptr<QTimer>(vigia);
    };

    std::vector<Visto> cancelado;
    {
        const auto vigia = observar(cancelado, 500);
        // No chooser is expected. If one opened all the same, this would reject it, so the test
        // would fail on Answered() instead of waiting for an answer.
        const ModalAnswer chooser("FrmCamposExp",
                                  [](QWidget* dialogo) { static_cast<QDialog*>(dialogo)->reject(); });
        window_->ActExpExcel3->trigger();
        EXPECT_FALSE(chooser.Answered()) << "the field chooser showed after the export was stopped";
    }
    ASSERT_FALSE(cancelado.empty());
    EXPECT_LT(cancelado.back().conteo.toInt(), total);
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_TRUE(capturados_.Opened.isEmpty());
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();

    std::vector<Visto> completo;
    QJsonArray rows;
    {
        // With 0 the watcher looks on without cancelling, and the same report is exported to its
        // end.
        const auto vigia = observar(completo, 0);
        rows = exportByRows();
    }
    ASSERT_FALSE(completo.empty());
    for (const Visto& v : completo) {
        EXPECT_EQ(v.total, QString::number(total));
        EXPECT_EQ(v.mensaje, "Procesando Exportación por Filas ...");
        EXPECT_TRUE(v.modal);
    }
    // A higher last count than the first shows that the window was brought up to date during the
    // pass.
    EXPECT_GT(completo.back().conteo.toInt(), completo.front().conteo.toInt());
    // Exactly one workbook over both passes: the cancelled one added none.
    EXPECT_EQ(capturados_.Opened.size(), 1);
    EXPECT_GT(rows.size(), 1000);
}

} // namespace
