// The export by rows: the catalogue result laid out one row per employee or contract, the values of
// every other table of its statement side by side, then written to an Excel workbook.
#include "catalogue/UGnRepor.h"

#include "catalogue/TextoSql.h"
#include "catalogue/UBProgre.h"
#include "platform/db/DataSet.h"
#include "platform/db/DBControls.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

namespace
{

constexpr int kColumnasPivote = 5000;

// The employee's and the contract's own columns, in the order they go to the front of a row.
const char* const kPlantillaEmpleado[] = {
    "tip_docu", "dto_expe", "pai_expe", "mpi_expe", "cod_inte", "nac_iona", "pai_extr", "sex_empl",
    "cla_lmil", "num_lmil", "dis_lmil", "pai_naci", "dto_naci", "mpi_naci", "fec_naci", "pai_resi",
    "dto_resi", "mpi_resi", "dir_resi", "bar_resi", "rut_resi", "tel_resi", "est_civi", "per_carg",
    "gra_educ", "tit_obte", "pro_titu", "mat_prof", "ano_serp", "mes_serp", "dia_serp", "vin_serp",
    "ano_spri", "mes_spri", "dia_spri", "vin_spri", "ano_trai", "mes_trai", "dia_trai", "vin_trai",
    "ult_enti", "pub_real", "tie_inha", "obs_inha", "obs_erva", "act_usua", "act_hora", "act_esta",
    "box_mail", "eee_mail", "tel_trab", "tel_movi", "tel_faxi", "dir_part", "rel_empl", "rmt_imag",
    "for_acad", "ind_rest", "obs_rest", "fec_desr", "fec_hasr", "fec_reso", "num_reso", "PRO_ESPE",
    "ADI_USUA"};
const char* const kPlantillaContrato[] = {
    "tip_cont", "tip_remu", "por_remu", "man_turn", "rot_turn", "cod_turn", "cod_gtur", "tip_sala",
    "fec_cont", "fec_ingr", "fec_venc", "tip_rete", "ind_sind", "cod_carg", "cod_esca", "cod_cenp",
    "cod_ccos", "for_pago", "mar_tarj", "ind_acti", "fec_nomb", "res_nomb", "fec_pose", "res_pose",
    "cod_mdej", "res_deja", "fec_deja", "cod_tnom", "cod_gpro", "tip_pens", "reg_cesa", "fec_cesa",
    "fec_vaca", "fec_anti", "sue_basi", "fec_suel", "sue_ante", "con_fij1", "fec_fij1", "ant_fij1",
    "con_fij2", "fec_fij2", "ant_fij2", "con_fij3", "fec_fij3", "ant_fij3", "cod_arbo", "ide_arbo",
    "cod_niv1", "cod_niv2", "cod_niv3", "cod_niv4", "cod_niv5", "cod_niv6", "cod_niv7", "rmt_nive",
    "obs_erva", "act_usua", "act_hora", "act_esta", "rmt_imag", "cod_area", "fol_cont", "com_flex",
    "val_comp", "cod_frep", "fec_reso", "pen_tipo", "cod_pens", "pen_comp", "est_pens", "tip_coti"};

static_assert(std::size(kPlantillaEmpleado) == 65 && std::size(kPlantillaContrato) == 72);

const QString kSinEmpleado = QStringLiteral(
    "No se puede generar la exportación debido a que no se encuentran los datos del Empleado.");
const QString kSinOrden =
    QStringLiteral("Debe generar un Ordenamiento en la consulta por Identificación o Nro. Contrato.");

// A value in the data layer's text form, by the value's own type.
QString textoDe(const QVariant& valor)
{
    if (valor.isNull()) return {};
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(valor.toDouble(), 'g', 15);
    default:
        return valor.toString();
    }
}

// The pivot. A column keeps, for the whole export, the caption and the type of the first value
// put into it; its cells keep the source values, so that numbers and dates reach the workbook as
// such (a column that received values of several types shows them all as text). Rows hold only
// the cells up to the last one written.
class TPivote : public db::TDataSet
{
public:
    TPivote() : columnas_(kColumnasPivote) { SetName(QStringLiteral("CdsExporExcel")); }

    // The start of an export: no rows; every caption back to the column's name, every tag 1.
    void Preparar()
    {
        Close();
        filas_.clear();
        escritas_.clear();
        for (int k = 0; k < kColumnasPivote; ++k)
            columnas_[static_cast<size_t>(k)] = {nombre(k), 1};
    }

    void NuevaFila()
    {
        filas_.emplace_back();
        escritas_.assign(kColumnasPivote, false);
    }
    bool ConFila() const { return !filas_.empty(); }
    int Filas() const { return static_cast<int>(filas_.size()); }

    // Free: not used yet by this export.
    bool Libre(int k) const { return columna(k).tag != 0; }
    // Written in the row being filled (an empty value too).
    bool Escrita(int k) const { return escritas_[static_cast<size_t>(k)]; }
    const QString& Titulo(int k) const { return columna(k).titulo; }

    void Poner(int k, const QVariant& valor, const QString& titulo, db::TFieldType tipo, int precision)
    {
        TColumna& c = columnas_[static_cast<size_t>(k)];
        if (c.tag != 0) {
            c.tipo = tipo;
            c.precision = precision;
        } else if (c.tipo != tipo) {
            c.mezclada = true;
        }
        c.titulo = titulo;
        c.tag = 0;
        std::vector<QVariant>& fila = filas_.back();
        if (fila.size() <= static_cast<size_t>(k)) fila.resize(static_cast<size_t>(k) + 1);
        fila[static_cast<size_t>(k)] = valor;
        escritas_[static_cast<size_t>(k)] = true;
    }

    // Opens the pivot with the export's captions, tags and types; the unused columns are hidden.
    void Publicar()
    {
        Close();
        Open();
    }

protected:
    void openData() override
    {
        for (int k = 0; k < kColumnasPivote; ++k) {
            const TColumna& c = columna(k);
            const bool texto = c.tag != 0 || c.mezclada || c.tipo == db::TFieldType::ftUnknown ||
                               c.tipo == db::TFieldType::ftString;
            db::TField* campo =
                AddField(nombre(k), texto ? db::TFieldType::ftMemo : c.tipo, 1024, texto ? 0 : c.precision);
            campo->SetDisplayLabel(c.titulo);
            campo->SetDisplayWidth(50);
            campo->SetTag(c.tag);
            campo->SetVisible(c.tag == 0);
        }
    }
    void closeData() override {}
    int recordCount() const override { return Filas(); }
    QVariant valueAt(int row, int column) const override
    {
        const std::vector<QVariant>& fila = filas_[static_cast<size_t>(row)];
        if (static_cast<size_t>(column) >= fila.size()) return {};
        const QVariant& valor = fila[static_cast<size_t>(column)];
        return columna(column).mezclada ? QVariant(textoDe(valor)) : valor;
    }

private:
    struct TColumna {
        QString titulo;
        int tag = 1;
        db::TFieldType tipo = db::TFieldType::ftUnknown;
        int precision = 0;
        bool mezclada = false;
    };
    static QString nombre(int k) { return QStringLiteral("Campo") + QString::number(k); }
    const TColumna& columna(int k) const { return columnas_[static_cast<size_t>(k)]; }

    std::vector<TColumna> columnas_;
    std::vector<std::vector<QVariant>> filas_;
    std::vector<bool> escritas_;
};

// Which key leads a pivot row.
enum class TModo { empleado, contrato };

// The ordering of the statement: by employee or by contract, as its first ORDER BY names them.
TModo modoDe(const QString& sentencia)
{
    const QString texto = sentencia.toLower();
    const qsizetype orden = texto.indexOf(QLatin1String("order by"));
    if (orden < 0) throw Exception(kSinOrden);
    const QStringView ordenamiento = QStringView(texto).mid(orden);
    const qsizetype empleado = ordenamiento.indexOf(QLatin1String("cod_empl"));
    const qsizetype contrato = ordenamiento.indexOf(QLatin1String("nro_cont"));
    if (empleado < 0 && contrato < 0) throw Exception(kSinOrden);
    if (contrato < 0) return TModo::empleado;
    if (empleado < 0) return TModo::contrato;
    return empleado < contrato ? TModo::empleado : TModo::contrato;
}

// One pass over the result that fills the pivot.
class TConstruccion
{
public:
    TConstruccion(db::TDataSet& resultado, TPivote& pivote, std::vector<TTablaDetalle>& detalles, TModo modo)
        : resultado_(resultado), pivote_(pivote), detalles_(detalles), modo_(modo),
          empleado_(resultado.FindField(QStringLiteral("cod_empl"))),
          contrato_(resultado.FindField(QStringLiteral("nro_cont"))),
          apellidos_(resultado.FindField(QStringLiteral("ape_empl"))),
          nombres_(resultado.FindField(QStringLiteral("nom_empl")))
    {
    }

    // False when the user stopped it from the progress window.
    bool Construir(TFrmProgreso& progreso)
    {
        const int total = resultado_.RecordCount();
        int conteo = 0;
        resultado_.First();
        const db::TField* otra = modo_ == TModo::empleado ? contrato_ : empleado_;
        segundaClave_ = otra ? otra->AsString() : QString();
        for (; !resultado_.Eof(); resultado_.Next()) {
            pasoClave();
            pasoDetalle();
            progreso.PActualizar(QStringLiteral("Procesando Exportación por Filas ..."), total, ++conteo);
            if (gCancelado) return false;
        }
        return true;
    }

private:
    // A new pivot row starts with every change of the leading key and, where the result has both
    // keys, of the other one; a row's leading key is compared as a value, so an empty one starts
    // a row of its own instead of adding its details to the row before.
    void pasoClave()
    {
        const bool porEmpleado = modo_ == TModo::empleado;
        const db::TField* otra = porEmpleado ? contrato_ : empleado_;
        if (otra && otra->AsString() != segundaClave_) claveFila_.reset();
        const db::TField* guia =
            resultado_.FieldByName(porEmpleado ? QStringLiteral("cod_empl") : QStringLiteral("nro_cont"));
        if (claveFila_ && guia->AsString() == *claveFila_) return;
        for (TTablaDetalle& d : detalles_)
            d.Combinaciones.clear();
        cursor_ = 0;
        pivote_.NuevaFila();
        ponerCampo(*guia);
        claveFila_ = guia->AsString();
        if (porEmpleado) ponerNombre();
        if (otra) {
            ponerCampo(*otra);
            segundaClave_ = otra->AsString();
        }
        if (!porEmpleado) ponerNombre();
        PCopiarCamposEmpleado(kPlantillaEmpleado);
        PCopiarCamposEmpleado(kPlantillaContrato);
    }

    void ponerNombre()
    {
        if (!apellidos_ || !nombres_) return;
        const QString completo =
            (nombres_->AsString().trimmed() + QLatin1Char(' ') + apellidos_->AsString().trimmed()).trimmed();
        poner(cursor_, completo, QStringLiteral("Nombres y Apellidos"), db::TFieldType::ftMemo, 0);
    }

    template <size_t N> void PCopiarCamposEmpleado(const char* const (&plantilla)[N])
    {
        for (const char* nombre : plantilla)
            if (const db::TField* campo = resultado_.FindField(QLatin1String(nombre))) ponerCampo(*campo);
    }

    void ponerCampo(const db::TField& campo)
    {
        poner(cursor_, campo.Value(), campo.DisplayLabel(), campo.DataType(), campo.Precision());
    }

    void poner(int k, const QVariant& valor, const QString& titulo, db::TFieldType tipo, int precision)
    {
        pivote_.Poner(k, valor, titulo, tipo, precision);
        cursor_ = k + 1;
    }

    void pasoDetalle()
    {
        for (TTablaDetalle& detalle : detalles_) {
            if (detalle.Indices.empty()) continue;
            QStringList combinacion;
            for (int indice : detalle.Indices)
                combinacion << resultado_.Fields(indice)->AsString();
            // The values compared one by one: "ab", "c" and "a", "bc" are two combinations.
            if (std::find(detalle.Combinaciones.begin(), detalle.Combinaciones.end(), combinacion) !=
                detalle.Combinaciones.end())
                continue;
            for (int indice : detalle.Indices) {
                const db::TField& campo = *resultado_.Fields(indice);
                const int k = destino(campo.DisplayLabel());
                ponerCampo(k, campo);
                if (k == kColumnasPivote - 1) desbordado();
            }
            detalle.Combinaciones.push_back(combinacion);
        }
    }

    void ponerCampo(int k, const db::TField& campo)
    {
        poner(k, campo.Value(), campo.DisplayLabel(), campo.DataType(), campo.Precision());
    }

    // The column at the cursor when no value went there yet in this export; else the first
    // column of the same caption still empty in this row, or the first free one.
    int destino(const QString& titulo) const
    {
        if (cursor_ < kColumnasPivote && pivote_.Libre(cursor_)) return cursor_;
        const QString buscado = titulo.trimmed();
        for (int k = 0; k < kColumnasPivote; ++k) {
            if (pivote_.Libre(k)) return k;
            if (!pivote_.Escrita(k) && pivote_.Titulo(k).trimmed() == buscado) return k;
        }
        desbordado();
    }

    [[noreturn]] void desbordado() const
    {
        const QString fin = QStringLiteral("Por favor verifique la consulta ejecutada.");
        const QString limite =
            QStringLiteral(" ha superado la cantidad permitida (%1).").arg(kColumnasPivote);
        const QString inicio = QStringLiteral("La cantidad de detalles encontrados para el ");
        if (empleado_ && contrato_)
            throw Exception(inicio + QStringLiteral("empleado ") + empleado_->AsString() +
                            QStringLiteral(" en el contrato ") + contrato_->AsString() + limite + fin);
        if (empleado_)
            throw Exception(inicio + QStringLiteral("empleado ") + empleado_->AsString() + limite + fin);
        throw Exception(inicio + QStringLiteral("contrato ") +
                        (contrato_ ? contrato_->AsString() : QString()) + limite + QLatin1Char(' ') + fin);
    }

    db::TDataSet& resultado_;
    TPivote& pivote_;
    std::vector<TTablaDetalle>& detalles_;
    const TModo modo_;
    const db::TField* empleado_;
    const db::TField* contrato_;
    const db::TField* apellidos_;
    const db::TField* nombres_;
    std::optional<QString> claveFila_;
    QString segundaClave_;
    int cursor_ = 0;
};

// A table of the statement's FROM list: its name and the name its columns are qualified with.
struct TTablaFrom {
    QString nombre;
    QString calificador;
};

// Where the statement's top-level SELECT list and FROM list lie, by token.
struct TPartesSentencia {
    size_t select = SIZE_MAX;
    size_t from = SIZE_MAX;
    size_t finFrom = SIZE_MAX;
};

TPartesSentencia partesDe(const TTextoSql& t)
{
    TPartesSentencia p;
    for (size_t i = 0; i < t.Cantidad(); ++i) {
        if (t[i].depth != 0) continue;
        if (p.select == SIZE_MAX) {
            if (t.EsPalabra(i, QLatin1String("select"))) p.select = i;
        } else if (p.from == SIZE_MAX) {
            if (t.EsPalabra(i, QLatin1String("from"))) p.from = i;
        } else if (t.EsPalabraDe(i, {"where", "group", "having", "window", "order", "limit", "offset",
                                     "fetch", "for", "union", "intersect", "except"})) {
            p.finFrom = i;
            break;
        }
    }
    if (p.from != SIZE_MAX && p.finFrom == SIZE_MAX) p.finFrom = t.Cantidad();
    return p;
}

// The pieces of [desde, hasta) between top-level separators, each as a token range.
template <typename Separa>
std::vector<std::pair<size_t, size_t>> piezas(const TTextoSql& t, size_t desde, size_t hasta, Separa separa)
{
    std::vector<std::pair<size_t, size_t>> resultado;
    size_t inicio = desde;
    for (size_t i = desde; i <= hasta; ++i) {
        if (i < hasta && !(t[i].depth == 0 && separa(i))) continue;
        if (i > inicio) resultado.emplace_back(inicio, i);
        inicio = i + 1;
    }
    return resultado;
}

// A FROM item: "name", "schema.name", either with [AS] alias, or "(subquery) [AS] alias"; the
// condition of a JOIN is not part of it.
std::optional<TTablaFrom> tablaDe(const TTextoSql& t, size_t desde, size_t hasta)
{
    for (size_t i = desde; i < hasta; ++i)
        if (t[i].depth == 0 && t.EsPalabraDe(i, {"on", "using"})) {
            hasta = i;
            break;
        }
    if (desde >= hasta) return std::nullopt;
    if (t.EsSimbolo(desde, '(')) {
        if (!t.EsNombre(hasta - 1)) return std::nullopt;
        const QString alias = t.Nombre(hasta - 1);
        return TTablaFrom{alias, alias};
    }
    if (!t.EsNombre(desde)) return std::nullopt;
    QStringList partes{t.Nombre(desde)};
    size_t i = desde + 1;
    while (i + 1 < hasta && t.EsSimbolo(i, '.') && t.EsNombre(i + 1)) {
        partes << t.Nombre(i + 1);
        i += 2;
    }
    if (i < hasta && t.EsPalabra(i, QLatin1String("as"))) ++i;
    const QString calificador = i < hasta && t.EsNombre(i) ? t.Nombre(i) : partes.last();
    return TTablaFrom{partes.join(QLatin1Char('.')), calificador};
}

bool esTablaPrincipal(const TTablaFrom& tabla)
{
    const QString propia = tabla.nombre.section(QLatin1Char('.'), -1);
    return propia == QLatin1String("bi_emple") || propia == QLatin1String("nm_contr");
}

// Whether the item names a column of the table: the qualifier followed by a point.
bool nombraTabla(const TTextoSql& t, size_t desde, size_t hasta, const QString& calificador)
{
    for (size_t i = desde; i + 1 < hasta; ++i)
        if (t.EsNombre(i) && t.Nombre(i) == calificador && t.EsSimbolo(i + 1, '.') &&
            !(i > desde && t.EsSimbolo(i - 1, '.')))
            return true;
    return false;
}

bool esEstrella(const TTextoSql& t, size_t desde, size_t hasta)
{
    return t.EsSimbolo(hasta - 1, '*') && (hasta - 1 == desde || t.EsSimbolo(hasta - 2, '.'));
}

// The name the result gives an item of the select list: its alias, else its last name.
QString nombreDeItem(const TTextoSql& t, size_t desde, size_t hasta)
{
    for (size_t i = desde; i < hasta; ++i)
        if (t[i].depth == 0 && t.EsPalabra(i, QLatin1String("as")) && t.EsNombre(i + 1))
            return t.Nombre(i + 1);
    return t.EsNombre(hasta - 1) ? t.Nombre(hasta - 1) : QString();
}

} // namespace

void TFrmGnRepor::PCrearFilas()
{
    CdsExporExcel = std::make_shared<TPivote>();
    connect(ActExpExcel3, &QAction::triggered, this,
            [this] { vcl::Guarded([this] { ActExpExcel3Execute(); }); });
}

void TFrmGnRepor::ActExpExcel3Execute()
{
    PExportarExcelFilas();
}

// The detail tables are found by reading the statement as the server does (keywords in any case,
// outside parentheses and quotes), and each select-list item goes to the tables it qualifies its
// columns with. When the select list and the result have the same columns, an item's column is
// the result's column at its place, so expressions and aliases need no guessing.
void TFrmGnRepor::PPrepararDetalles()
{
    FTablasDetalle.clear();
    const TTextoSql t(Query1->SQLText());
    const TPartesSentencia p = partesDe(t);
    if (p.from == SIZE_MAX) return;

    std::vector<TTablaFrom> tablas;
    const auto separaFrom = [&t](size_t i) {
        return t.EsSimbolo(i, ',') ||
               t.EsPalabraDe(i, {"join", "inner", "left", "right", "full", "outer", "cross", "natural"});
    };
    for (const auto& [desde, hasta] : piezas(t, p.from + 1, p.finFrom, separaFrom)) {
        const std::optional<TTablaFrom> tabla = tablaDe(t, desde, hasta);
        if (tabla && !esTablaPrincipal(*tabla)) tablas.push_back(*tabla);
    }

    size_t inicioLista = p.select + 1;
    if (t.EsPalabraDe(inicioLista, {"all", "distinct"})) ++inicioLista;
    const auto items = piezas(t, inicioLista, p.from, [&t](size_t i) { return t.EsSimbolo(i, ','); });
    const bool porPosicion = static_cast<int>(items.size()) == Query1->FieldCount() &&
                             std::none_of(items.begin(), items.end(),
                                          [&t](const auto& r) { return esEstrella(t, r.first, r.second); });

    for (const TTablaFrom& tabla : tablas) {
        TTablaDetalle detalle{tabla.nombre, {}, {}, {}};
        for (size_t n = 0; n < items.size(); ++n) {
            const auto [desde, hasta] = items[n];
            if (!nombraTabla(t, desde, hasta, tabla.calificador)) continue;
            if (esEstrella(t, desde, hasta))
                throw Exception(
                    QStringLiteral("La consulta debe nombrar una por una las columnas de la tabla %1 "
                                   "para exportarlas por filas.")
                        .arg(tabla.nombre));
            const db::TField* campo = porPosicion ? Query1->Fields(static_cast<int>(n))
                                                  : Query1->FindField(nombreDeItem(t, desde, hasta));
            if (!campo)
                throw Exception(
                    QStringLiteral("La columna \"%1\" de la tabla %2 no se encuentra en el resultado "
                                   "de la consulta.")
                        .arg(t.Trozo(desde, hasta), tabla.nombre));
            detalle.Campos << campo->FieldName();
            detalle.Indices.push_back(campo->Index());
        }
        FTablasDetalle.push_back(std::move(detalle));
    }
}

void TFrmGnRepor::PExportarExcelFilas()
{
    auto& pivote = static_cast<TPivote&>(*CdsExporExcel);
    try {
        {
            const TWaitCursor espera;
            if (!Query1->Active())
                throw Exception(QStringLiteral("No Hay Resultado Para Exportar. Ejecute "
                                               "Primero la Consulta."));
            PPrepararDetalles();
            db::TDataSet& resultado = *Query1;
            if (!resultado.FindField(QStringLiteral("nro_cont")) &&
                !resultado.FindField(QStringLiteral("cod_empl")) &&
                !resultado.FindField(QStringLiteral("ape_empl")) &&
                !resultado.FindField(QStringLiteral("nom_empl")))
                throw Exception(kSinEmpleado);
            pivote.Preparar();
            const TModo modo = modoDe(Query1->SQLText());
            // A long pass: its window shows the count, keeps painting and lets the user stop
            // before anything is written.
            const auto progreso = std::make_unique<TFrmProgreso>(this);
            const auto cerrar = qScopeGuard([&progreso] { progreso->PTerminar(); });
            progreso->PIniciar();
            if (!TConstruccion(resultado, pivote, FTablasDetalle, modo).Construir(*progreso)) {
                pivote.Preparar();
                return;
            }
            progreso->PTerminar();
            if (!pivote.ConFila()) return;
            pivote.Publicar();
        }
        // The field chooser is the user's: the hourglass is off while it is up.
        PExportarExcel(&pivote);
    } catch (const Exception& error) {
        throw Exception(error.Message());
    } catch (const std::exception& error) {
        throw Exception(QString::fromUtf8(error.what()));
    }
}
