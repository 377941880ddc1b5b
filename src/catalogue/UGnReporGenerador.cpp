// The query generator: the chosen dictionary fields become a SELECT of their columns, the tables
// they need and the joins between those tables.
#include "catalogue/UGnRepor.h"

#include "catalogue/TextoSql.h"

#include "platform/db/Query.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace
{

// Tabs of PgCDatos.
constexpr int kPestanaDatos = 1;
constexpr int kPestanaSql = 2;

// What a dictionary text is meant to be.
enum class TParte { tabla, columna, condicion };

QString nombreDeParte(TParte parte)
{
    switch (parte) {
    case TParte::tabla:
        return QStringLiteral("la tabla");
    case TParte::columna:
        return QStringLiteral("la columna");
    case TParte::condicion:
        return QStringLiteral("la condición");
    }
    return {};
}

// The dictionary's row of one chosen field, as the generator needs it.
struct TFilaDiccionario {
    int codigo = 0;
    QString nombre;
    QString tablas;
    QString columna;
    QString relacion;
    QString relacion2;
};

// Words that would make a dictionary text more than a column, a table or a condition of the one
// SELECT the generator builds.
bool esPalabraProhibida(QStringView palabra)
{
    static const char* const prohibidas[] = {
        "select",   "from",   "where",   "union",  "intersect", "except",   "into",   "insert",
        "update",   "delete", "merge",   "drop",   "alter",     "create",   "grant",  "revoke",
        "truncate", "copy",   "execute", "exec",   "call",      "do",       "with",   "returning",
        "group",    "order",  "having",  "limit",  "offset",    "fetch",    "for",    "lateral",
        "join",     "window", "set",     "lock",   "commit",    "rollback", "begin",  "declare",
        "exists",   "values", "table",   "vacuum", "analyze",   "listen",   "notify", "prepare"};
    for (const char* p : prohibidas)
        if (palabra.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Words a parenthesis may follow: anything else before one would call a function.
bool abreParentesis(QStringView palabra)
{
    for (const char* p : {"in", "and", "or", "not"})
        if (palabra.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A table: name, or schema.name, with an optional alias.
bool esTablaSimple(const TTextoSql& t)
{
    const auto nombre = [&t](size_t i) { return t.EsNombre(i) && !esPalabraProhibida(t.Token(i)); };
    if (!nombre(0)) return false;
    size_t i = 1;
    if (t.EsSimbolo(i, '.') && t.EsNombre(i + 1)) i += 2;
    if (t.EsPalabra(i, QLatin1String("as"))) ++i;
    if (nombre(i)) ++i;
    return i == t.Cantidad();
}

// Names, numbers, quoted texts, operators and parentheses; nothing that calls a function, ends
// the statement, opens a query of its own or reaches a parameter.
QString faltaEnExpresion(const TTextoSql& t, TParte parte)
{
    if (t.TieneComentario()) return QStringLiteral("tiene comentarios");
    for (size_t i = 0; i < t.Cantidad(); ++i) {
        const QStringView texto = t.Token(i);
        if (t[i].kind == TTextoSql::TToken::quoted) {
            if (texto.front() != QLatin1Char('\'') && texto.front() != QLatin1Char('"'))
                return QStringLiteral("tiene un texto entre comillas que no es simple");
            continue;
        }
        if (t[i].kind == TTextoSql::TToken::symbol) {
            if (!QStringLiteral(".,()=<>!+-*/|%").contains(texto.front()))
                return QStringLiteral("tiene el signo %1").arg(texto.toString());
            if (parte == TParte::columna && t[i].depth == 0 && texto.front() == QLatin1Char(','))
                return QStringLiteral("tiene más de una columna");
            continue;
        }
        if (texto.contains(QLatin1Char('$'))) return QStringLiteral("tiene el signo $");
        if (esPalabraProhibida(texto)) return QStringLiteral("tiene la palabra %1").arg(texto.toString());
        if (t.EsSimbolo(i + 1, '(') && !abreParentesis(texto))
            return QStringLiteral("llama a la función %1").arg(texto.toString());
    }
    return {};
}

// Refuses a dictionary text that is not the plain table, column or condition it stands for.
void PValidar(const TFilaDiccionario& fila, TParte parte, const QString& texto)
{
    const TTextoSql t(texto);
    QString falta;
    if (parte == TParte::tabla)
        falta = esTablaSimple(t) ? QString() : QStringLiteral("no es el nombre de una tabla");
    else
        falta = faltaEnExpresion(t, parte);
    if (parte == TParte::condicion && falta.isEmpty() && t.EsPalabra(0, QLatin1String("or")))
        falta = QStringLiteral("empieza con OR");
    if (falta.isEmpty()) return;
    throw Exception(QStringLiteral("El campo %1 (%2) del diccionario no se puede usar: %3 \"%4\" %5.")
                        .arg(fila.codigo)
                        .arg(fila.nombre, nombreDeParte(parte), texto.trimmed(), falta));
}

// The parts of a condition joined by AND at its top (the AND of a BETWEEN stays inside its part);
// a condition with OR at its top is one part, in parentheses, so that the ANDs around it keep it
// whole. A leading AND, the connective some dictionaries store, is dropped.
QStringList partesDeCondicion(const QString& condicion, QStringList& claves)
{
    const TTextoSql t(condicion);
    const size_t fin = t.Cantidad();
    const size_t inicio = t.EsPalabra(0, QLatin1String("and")) ? 1 : 0;
    if (inicio >= fin) return {};
    bool conO = false;
    for (size_t i = inicio; i < fin; ++i)
        conO = conO || (t[i].depth == 0 && t.EsPalabra(i, QLatin1String("or")));
    if (conO) {
        claves << t.Clave(inicio);
        return {QLatin1Char('(') + t.Trozo(inicio, fin) + QLatin1Char(')')};
    }
    QStringList partes;
    int entre = 0;
    size_t desde = inicio;
    for (size_t i = inicio; i <= fin; ++i) {
        if (i < fin) {
            if (t[i].depth != 0) continue;
            if (t.EsPalabra(i, QLatin1String("between"))) ++entre;
            if (!t.EsPalabra(i, QLatin1String("and"))) continue;
            if (entre > 0) {
                --entre;
                continue;
            }
        }
        if (i > desde) {
            partes << t.Trozo(desde, i);
            claves << t.Clave(desde, i);
        }
        desde = i + 1;
    }
    return partes;
}

// The statement being built: its columns, tables and conditions without repetitions.
class TSentencia
{
public:
    void Agregar(const TFilaDiccionario& fila)
    {
        agregarColumna(fila);
        for (const QString& tabla : fila.tablas.split(QLatin1Char(','))) {
            const QString nombre = tabla.trimmed();
            if (nombre.isEmpty() || contieneClave(claveTablas_, TTextoSql(nombre).Clave())) continue;
            claveTablas_ << TTextoSql(nombre).Clave();
            tablas_ << nombre;
        }
        for (const QString& condicion : {fila.relacion, fila.relacion2})
            agregarCondicion(condicion);
    }

    bool Definida() const { return !columnas_.isEmpty() && !tablas_.isEmpty(); }
    const QStringList& Titulos() const { return titulos_; }
    bool ConCondiciones() const { return !condiciones_.isEmpty(); }

    // "select " and one line per column, " from " and one line per table, " where " and the
    // conditions; each list's lines end in a line break.
    QString Texto() const
    {
        const auto lineas = [](const QString& cabeza, const QStringList& items, const QString& separador) {
            if (items.isEmpty()) return QString();
            QString texto = cabeza;
            for (qsizetype i = 0; i < items.size(); ++i)
                texto += items[i] + (i + 1 < items.size() ? separador : QString()) + QLatin1Char('\n');
            return texto;
        };
        return lineas(QStringLiteral("select \n"), columnas_, QStringLiteral(",")) + QLatin1Char(' ') +
               lineas(QStringLiteral("from \n"), tablas_, QStringLiteral(",")) + QLatin1Char(' ') +
               lineas(QStringLiteral("where "), condiciones_, QStringLiteral(" and "));
    }

private:
    static bool contieneClave(const QStringList& claves, const QString& clave)
    {
        return claves.contains(clave);
    }

    void agregarColumna(const TFilaDiccionario& fila)
    {
        const QString columna = fila.columna.trimmed();
        if (columna.isEmpty()) return;
        const QString clave = TTextoSql(columna).Clave();
        if (contieneClave(claveColumnas_, clave)) return;
        claveColumnas_ << clave;
        columnas_ << columna;
        titulos_ << fila.nombre;
    }

    void agregarCondicion(const QString& condicion)
    {
        QStringList claves;
        const QStringList partes = partesDeCondicion(condicion, claves);
        QStringList nuevas;
        for (qsizetype i = 0; i < partes.size(); ++i) {
            if (contieneClave(claveCondiciones_, claves[i])) continue;
            claveCondiciones_ << claves[i];
            nuevas << partes[i];
        }
        if (!nuevas.isEmpty()) condiciones_ << nuevas.join(QStringLiteral(" and "));
    }

    QStringList columnas_, claveColumnas_, titulos_;
    QStringList tablas_, claveTablas_;
    QStringList condiciones_, claveCondiciones_;
};

QString campo(const db::TQuery& q, const char* nombre)
{
    return q.FieldByName(QLatin1String(nombre))->AsString();
}

} // namespace

void TFrmGnRepor::PCrearGenerador()
{
    Query3 = std::make_shared<db::TQuery>();
    Query3->SetName(QStringLiteral("Query3"));
    Query3->SetDatabaseName(QStringLiteral("DBNuvrel"));
    Query3->SQL() = {QStringLiteral("select * from gn_relac"),
                     QStringLiteral("where tip_rela = 'G' or tip_rela is null")};
    connect(ActGenerarReport, &QAction::triggered, this,
            [this] { vcl::Guarded([this] { ActGenerarReportExecute(); }); });
}

void TFrmGnRepor::ActGenerarReportExecute()
{
    const TWaitCursor espera;
    if (!Query3->Active()) Query3->Open();
    // Every row is read and checked before anything changes, so that a refused field leaves the
    // current statement as it was.
    TSentencia sentencia;
    for (const QString& codigo : ListBox1->Codigos) {
        bool esNumero = false;
        const int cod = codigo.toInt(&esNumero);
        if (!esNumero || !Query3->Locate(QStringLiteral("cod_opci"), cod)) continue;
        const TFilaDiccionario fila{cod,
                                    campo(*Query3, "nom_opci").trimmed(),
                                    campo(*Query3, "nom_tabl"),
                                    campo(*Query3, "nom_camp"),
                                    campo(*Query3, "nom_rela"),
                                    campo(*Query3, "nom_rel1")};
        for (const QString& tabla : fila.tablas.split(QLatin1Char(',')))
            if (!tabla.trimmed().isEmpty()) PValidar(fila, TParte::tabla, tabla);
        PValidar(fila, TParte::columna, fila.columna);
        PValidar(fila, TParte::condicion, fila.relacion);
        PValidar(fila, TParte::condicion, fila.relacion2);
        sentencia.Agregar(fila);
    }
    if (!sentencia.Definida()) {
        ShowMessage(QStringLiteral("Sentencia SQL no Definida."));
        return;
    }
    // Column i takes the caption of the field that gave it.
    const QStringList& titulos = sentencia.Titulos();
    for (qsizetype i = 0; i < titulos.size() && i < static_cast<qsizetype>(gTitulos.size()); ++i)
        gTitulos[static_cast<size_t>(i)] = titulos[i];
    PLimpiarTitulos(titulos.size());
    DBQbe1->Tag = sentencia.ConCondiciones() ? 1 : 0;
    const QString texto = sentencia.Texto();
    MemoSQL->setPlainText(texto);
    Query1->Close();
    Query1->SQL().clear();
    Query1->SQL() << texto;
    DBQbe1->setEnabled(true);
    PHabilitarSentencia();
    DBQbe1->Inicializar(false);
    PFormatoFechaQbe();
    const QString falsa = DBQbe1->Tag == 0 ? QStringLiteral("where 1=0") : QStringLiteral("and 1=0");
    // The button re-runs only an open statement: it is opened with the false condition first, so
    // that "Datos" shows the columns under their captions and no rows.
    Query1->SQL() = QStringList{qbe::ConLinea(texto, falsa)};
    Query1->Open();
    DBQbe1->Nquery(falsa);
    PMostrarPestana(kPestanaSql);
    PMostrarPestana(kPestanaDatos);
}
