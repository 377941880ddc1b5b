/*
 * Filters a query by criteria the user types per field, rewriting the text of its SQL statement.
 * The unfiltered statement is kept in base_ and each run starts from it, so criteria replace one
 * another instead of piling up. On a click the fields are read, TNVDBQbeDialogo collects the
 * criteria, Condicion turns each into SQL, and ConCondiciones places them in the statement the
 * data set then opens. The functions in qbe work on text and values alone; TNVDBQbe supplies the
 * driver's quoting through TCitas. When other code changes the data set's SQL, Inicializar must be
 * called again.
 */
#include "platform/suite/NvDBQbe.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/SqlParams.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSqlDriver>
#include <QSqlField>
#include <QVBoxLayout>

namespace qbe
{

namespace
{

using db::TSqlToken;

// Compares the token's slice of the statement without copying it. Being limited to word tokens, it
// does not take a quoted "from" for the keyword.
bool esPalabra(const QString& s, const TSqlToken& t, const char* palabra)
{
    return t.kind == TSqlToken::word &&
           QStringView(s).mid(t.start, t.length).compare(QLatin1String(palabra), Qt::CaseInsensitive) == 0;
}

bool esPalabraDe(const QString& s, const TSqlToken& t, std::initializer_list<const char*> palabras)
{
    for (const char* p : palabras)
        if (esPalabra(s, t, p)) return true;
    return false;
}

bool esSimbolo(const QString& s, const TSqlToken& t, char c)
{
    // Symbols are compared by their first character alone, which is enough for the dot, comma,
    // star and parenthesis looked for here.
    return t.kind == TSqlToken::symbol && s[t.start] == QLatin1Char(c);
}

// Where a statement's parts start, by token index (-1: not there), at the top level of its last
// SELECT.
struct TPartes {
    std::vector<TSqlToken> tokens;
    bool conjuntos = false; // UNION, INTERSECT or EXCEPT at the top
    int select = -1;
    int from = -1;
    int where = -1;
    int cola = -1; // the first of GROUP BY, HAVING, WINDOW, ORDER BY, LIMIT, OFFSET, FETCH, FOR
};

TPartes partes(const QString& s)
{
    TPartes p;
    p.tokens = db::SqlTokens(s);
    const auto& t = p.tokens;
    int inicio = 0;
    for (int i = 0; i < static_cast<int>(t.size()); ++i)
        if (t[i].depth == 0 && esPalabraDe(s, t[i], {"union", "intersect", "except"})) {
            // The last one counts, so that the parts found below belong to the final SELECT: in
            // "select a from t union select b from u" the search restarts after union and from is
            // the second one.
            p.conjuntos = true;
            inicio = i + 1;
        }
    for (int i = inicio; i < static_cast<int>(t.size()); ++i) {
        // Words inside parentheses belong to subqueries or function calls, so "extract(year from
        // f)" does not count as the statement's FROM.
        if (t[i].depth != 0) continue;
        if (p.select < 0) {
            if (esPalabra(s, t[i], "select")) p.select = i;
        } else if (p.from < 0 && p.where < 0 && esPalabra(s, t[i], "from")) {
            // Taken once and never after WHERE, where a condition such as "a is distinct from b"
            // uses the same word.
            p.from = i;
        } else if (p.where < 0 && esPalabra(s, t[i], "where")) {
            p.where = i;
        } else if (esPalabraDe(s, t[i],
                               {"group", "having", "window", "order", "limit", "offset", "fetch", "for"})) {
            // The first tail word ends the search, as everything from here on has to stay behind
            // an added condition.
            p.cola = i;
            break;
        }
    }
    return p;
}

// The end of the statement's text, without trailing blanks and a final ";".
qsizetype finDelTexto(const QString& s)
{
    // Blanks and semicolons are dropped in any mixture, so "select 1 ; " ends after the 1; a ";"
    // left in place would cut off whatever is appended.
    qsizetype fin = s.size();
    while (fin > 0 && (s[fin - 1].isSpace() || s[fin - 1] == QLatin1Char(';')))
        --fin;
    return fin;
}

QString sinBlancosAlFinal(QString s)
{
    qsizetype fin = s.size();
    while (fin > 0 && s[fin - 1].isSpace())
        --fin;
    s.truncate(fin);
    return s;
}

// The statement split where a condition goes: before its tail clauses, else at its end.
std::pair<QString, QString> partido(const QString& s, const TPartes& p)
{
    if (p.cola < 0) return {s.left(finDelTexto(s)), QString()};
    const qsizetype en = p.tokens[static_cast<size_t>(p.cola)].start;
    // The second part keeps its own end, a final ";" included, because it is put back last.
    return {sinBlancosAlFinal(s.left(en)), s.mid(en)};
}

QString unidos(const QString& cabeza, const QString& linea, const QString& cola)
{
    // Line breaks rather than blanks, so that a "--" comment at the end of cabeza does not swallow
    // linea.
    return cabeza + QLatin1Char('\n') + linea + (cola.isEmpty() ? QString() : QLatin1Char('\n') + cola);
}

bool esNombre(const QString& s, const TSqlToken& t)
{
    // A quoted token may also be a string constant; the double quote marks an identifier.
    if (t.kind == TSqlToken::quoted) return s[t.start] == QLatin1Char('"');
    return t.kind == TSqlToken::word && !s[t.start].isDigit() && s[t.start] != QLatin1Char('$');
}

// "tabla.columna", "columna" or "esquema.tabla.columna", each optionally followed by [as] alias:
// the reference; empty for anything else.
QString columnaSimple(const QString& s, const std::vector<TSqlToken>& item)
{
    if (item.empty() || !esNombre(s, item[0])) return QString();
    // For "e.nombre as n" fin stops at 3, just after the name; "as" and the alias bring i to 5,
    // the size of the item, and "e.nombre" is returned.
    size_t fin = 1;
    while (fin + 1 < item.size() && esSimbolo(s, item[fin], '.') && esNombre(s, item[fin + 1]))
        fin += 2;
    size_t i = fin;
    if (i < item.size() && esPalabra(s, item[i], "as")) {
        if (++i >= item.size() || !esNombre(s, item[i])) return QString();
        ++i;
    } else if (i < item.size() && esNombre(s, item[i])) {
        ++i;
    }
    // Tokens left over mean an expression: "sum(x)" stops at the parenthesis with i at 1 and gives
    // an empty string.
    if (i != item.size()) return QString();
    const TSqlToken& ultimo = item[fin - 1];
    return s.mid(item[0].start, ultimo.start + ultimo.length - item[0].start);
}

QString escaparLike(QString valor)
{
    // The backslash goes first; done last, it would double the ones added before "%" and "_". So
    // "50%_a" becomes "50\%\_a".
    valor.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    valor.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    valor.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return valor;
}

const char* simbolo(TComparacion c)
{
    switch (c) {
    case TComparacion::igual:
        return "=";
    case TComparacion::diferente:
        return "<>";
    case TComparacion::menor:
        return "<";
    case TComparacion::mayor:
        return ">";
    case TComparacion::menorIgual:
        return "<=";
    case TComparacion::mayorIgual:
        return ">=";
    default:
        // The comparisons without an operator of their own are written by Condicion before it gets
        // as far as asking for one.
        return "";
    }
}

bool tieneHora(const QString& formatoQt)
{
    // FormatoQt writes hours as H or HH and no other part with that letter, so the letter alone
    // tells.
    return formatoQt.contains(QLatin1Char('H'));
}

// A typed value read as a value of the field's class.
QVariant leerValor(const TCampo& campo, const QString& escrito, const QString& formatoFecha)
{
    const QString v = escrito.trimmed();
    switch (campo.clase) {
    case TClase::texto:
        // Text keeps its blanks as typed; the other classes read the trimmed v.
        return escrito;
    case TClase::entero: {
        static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        // A number beyond 64 bits passes the pattern but leaves ok false, so it is refused like
        // any other bad input.
        const qlonglong n = entero.match(v).hasMatch() ? v.toLongLong(&ok) : 0;
        if (!ok)
            throw Exception(
                QStringLiteral("'%1' no es un número entero válido para %2.").arg(v, campo.etiqueta));
        return n;
    }
    case TClase::numero: {
        // One separator at most, comma or point, and either is the decimal mark: "1,5" gives 1.5,
        // while "1.234,5" is refused.
        static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
        bool ok = false;
        const double d = numero.match(v).hasMatch()
                             ? QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                             : 0;
        if (!ok)
            throw Exception(QStringLiteral("'%1' no es un número válido para %2.").arg(v, campo.etiqueta));
        return d;
    }
    case TClase::fecha:
    case TClase::fechaHora: {
        const QString formato = FormatoQt(formatoFecha);
        if (formato.isEmpty())
            throw Exception(QStringLiteral("El formato de fecha '%1' no es válido.").arg(formatoFecha));
        const QDateTime fecha = QDateTime::fromString(v, formato);
        if (!fecha.isValid())
            throw Exception(QStringLiteral("'%1' no es una fecha válida para %2; escríbala como %3.")
                                .arg(v, campo.etiqueta, formatoFecha));
        // The type returned carries a meaning: for a date and time field, a QDate makes Condicion
        // compare whole days, while a format with hours gives a QDateTime and an exact comparison.
        if (!tieneHora(formato)) return fecha.date();
        return fecha;
    }
    case TClase::hora: {
        // The first form that fits wins; the seconds may be left out and then count as zero, and
        // the hour may have one digit.
        for (const char* forma : {"HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
            const QTime hora = QTime::fromString(v, QLatin1String(forma));
            if (hora.isValid()) return hora;
        }
        throw Exception(QStringLiteral("'%1' no es una hora válida para %2; escríbala como hh:nn:ss.")
                            .arg(v, campo.etiqueta));
    }
    case TClase::logico: {
        const QString u = v.toUpper();
        // Read as UTF-8 because of the accented "SÍ", which a Latin-1 reading would turn into
        // other characters.
        for (const char* si : {"S", "SI", "SÍ", "T", "TRUE", "V", "VERDADERO", "1"})
            if (u == QString::fromUtf8(si)) return true;
        for (const char* no : {"N", "NO", "F", "FALSE", "FALSO", "0"})
            if (u == QLatin1String(no)) return false;
        throw Exception(
            QStringLiteral("'%1' no es un valor válido para %2; escriba S o N.").arg(v, campo.etiqueta));
    }
    }
    return escrito;
}

// A value as the driver writes it; a time of day, and a date with its time, as the text the
// server reads for the column's type.
QString literalDe(const QVariant& valor, const TCitas& citas)
{
    if (valor.typeId() == QMetaType::QDateTime)
        return citas.literal(valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (valor.typeId() == QMetaType::QTime)
        return citas.literal(valor.toTime().toString(QStringLiteral("HH:mm:ss")));
    return citas.literal(valor);
}

// A date compared with a date and time column takes in the whole day.
QString condicionDeDia(const QString& c, TComparacion comparacion, QDate desde, QDate hasta,
                       const TCitas& citas)
{
    // A bare date means its midnight, so a row at 15:30 on 5 March would not equal 5 March.
    // "Equal" therefore becomes from 5 March up to but not including 6 March, and "greater" starts
    // at 6 March.
    const QString d = citas.literal(desde);
    const QString siguiente = citas.literal(hasta.addDays(1));
    const QString dSiguiente = citas.literal(desde.addDays(1));
    switch (comparacion) {
    case TComparacion::igual:
        return QStringLiteral("(%1 >= %2 and %1 < %3)").arg(c, d, dSiguiente);
    case TComparacion::diferente:
        return QStringLiteral("(%1 < %2 or %1 >= %3)").arg(c, d, dSiguiente);
    case TComparacion::menor:
        return QStringLiteral("%1 < %2").arg(c, d);
    case TComparacion::menorIgual:
        return QStringLiteral("%1 < %2").arg(c, dSiguiente);
    case TComparacion::mayor:
        return QStringLiteral("%1 >= %2").arg(c, dSiguiente);
    case TComparacion::mayorIgual:
        return QStringLiteral("%1 >= %2").arg(c, d);
    case TComparacion::entre:
        // The upper bound is the day after hasta, so the last day is taken in whole; with both
        // dates the same this equals the igual case.
        return QStringLiteral("(%1 >= %2 and %1 < %3)").arg(c, d, siguiente);
    default:
        return QString();
    }
}

} // namespace

// The captions serve both the dialog's combo box and the message with which Valores refuses a
// comparison.
QString NombreComparacion(TComparacion comparacion)
{
    switch (comparacion) {
    case TComparacion::igual:
        return QStringLiteral("Igual a");
    case TComparacion::diferente:
        return QStringLiteral("Diferente de");
    case TComparacion::menor:
        return QStringLiteral("Menor que");
    case TComparacion::mayor:
        return QStringLiteral("Mayor que");
    case TComparacion::menorIgual:
        return QStringLiteral("Menor o igual a");
    case TComparacion::mayorIgual:
        return QStringLiteral("Mayor o igual a");
    case TComparacion::entre:
        return QStringLiteral("Entre");
    case TComparacion::empiezaPor:
        return QStringLiteral("Empieza por");
    case TComparacion::contiene:
        return QStringLiteral("Contiene");
    case TComparacion::vacio:
        return QStringLiteral("Está vacío");
    case TComparacion::noVacio:
        return QStringLiteral("No está vacío");
    }
    return QString();
}

std::vector<TComparacion> ComparacionesDe(TClase clase)
{
    using C = TComparacion;
    // This order is the order of the dialog's combo box, and Valores refuses whatever is not
    // listed, so a comparison added to the enum must be added here too. Text alone gets empiezaPor
    // and contiene, which Condicion writes with LIKE.
    switch (clase) {
    case TClase::texto:
        return {C::igual,      C::diferente,  C::empiezaPor, C::contiene, C::menor,  C::mayor,
                C::menorIgual, C::mayorIgual, C::entre,      C::vacio,    C::noVacio};
    case TClase::logico:
        return {C::igual, C::diferente, C::vacio, C::noVacio};
    default:
        return {C::igual,      C::diferente, C::menor, C::mayor,  C::menorIgual,
                C::mayorIgual, C::entre,     C::vacio, C::noVacio};
    }
}

QString FormatoQt(const QString& formatoFecha)
{
    QString qt;
    bool trasHora = false;
    // Works on runs of one letter, whatever its case. "dd/mm/yyyy hh:mm" gives "dd/MM/yyyy HH:mm":
    // the first mm is the month, while the second follows hh and so means minutes.
    for (qsizetype i = 0; i < formatoFecha.size();) {
        const QChar letra = formatoFecha[i].toLower();
        qsizetype fin = i;
        while (fin < formatoFecha.size() && formatoFecha[fin].toLower() == letra)
            ++fin;
        const qsizetype n = fin - i;
        const auto una = [n](const char* corta, const char* larga) -> QString {
            if (n == 1) return QLatin1String(corta);
            if (n == 2) return QLatin1String(larga);
            // An empty part makes the whole format invalid, so "mmm" or "ddd" is refused rather
            // than read in part.
            return QString();
        };
        QString parte;
        if (letra == QLatin1Char('y'))
            parte = n == 4 ? QStringLiteral("yyyy") : n == 2 ? QStringLiteral("yy") : QString();
        else if (letra == QLatin1Char('m'))
            parte = trasHora ? una("m", "mm") : una("M", "MM");
        else if (letra == QLatin1Char('d'))
            parte = una("d", "dd");
        else if (letra == QLatin1Char('h'))
            parte = una("H", "HH");
        else if (letra == QLatin1Char('n'))
            parte = una("m", "mm");
        else if (letra == QLatin1Char('s'))
            parte = una("s", "ss");
        else if (QStringLiteral("/-. :").contains(letra))
            parte = QString(n, letra);
        if (parte.isEmpty()) return QString();
        // Only ":" and a blank keep the state, so mm means minutes right after the hour; any other
        // part, the minutes included, ends it.
        if (letra != QLatin1Char(':') && letra != QLatin1Char(' ')) trasHora = letra == QLatin1Char('h');
        qt += parte;
        i = fin;
    }
    // A format without year, month and day is refused, so one with hours alone does not pass. The
    // month is the upper-case M, which keeps minutes from being taken for it.
    if (!qt.contains(QLatin1Char('y')) || !qt.contains(QLatin1Char('M')) || !qt.contains(QLatin1Char('d')))
        return QString();
    return qt;
}

TValores Valores(const TCampo& campo, const TCriterio& criterio, const QString& formatoFecha)
{
    // Checked here and not left to the dialog, as criteria can also arrive through Ejecutar.
    const std::vector<TComparacion> permitidas = ComparacionesDe(campo.clase);
    if (std::find(permitidas.begin(), permitidas.end(), criterio.comparacion) == permitidas.end())
        throw Exception(QStringLiteral("La comparación \"%1\" no sirve para %2.")
                            .arg(NombreComparacion(criterio.comparacion), campo.etiqueta));
    // These two take no value: whatever was typed is ignored and both variants stay null.
    if (criterio.comparacion == TComparacion::vacio || criterio.comparacion == TComparacion::noVacio)
        return {};
    const bool entre = criterio.comparacion == TComparacion::entre;
    // Blank input is refused for text as well; rows without a value are asked for with vacio.
    if (criterio.valor.trimmed().isEmpty() || (entre && criterio.hasta.trimmed().isEmpty()))
        throw Exception(entre ? QStringLiteral("Escriba los dos valores de %1.").arg(campo.etiqueta)
                              : QStringLiteral("Escriba el valor de %1.").arg(campo.etiqueta));
    return {leerValor(campo, criterio.valor, formatoFecha),
            entre ? leerValor(campo, criterio.hasta, formatoFecha) : QVariant()};
}

QString Condicion(const TCampo& campo, const TCriterio& criterio, const QString& formatoFecha,
                  const TCitas& citas)
{
    const QString& c = campo.columna;
    // Called first even for vacio and noVacio, so that a comparison the class does not allow
    // throws before any SQL is written.
    const auto [valor, hasta] = Valores(campo, criterio, formatoFecha);
    const bool texto = campo.clase == TClase::texto;
    // A text column counts as empty when it is null or holds an empty string, and noVacio is the
    // opposite. The OR brings its own parentheses because the condition is later joined to others
    // with "and".
    if (criterio.comparacion == TComparacion::vacio)
        return texto ? QStringLiteral("(%1 is null or %1 = %2)")
                           .arg(c, citas.literal(QString(QLatin1String(""))))
                     : QStringLiteral("%1 is null").arg(c);
    if (criterio.comparacion == TComparacion::noVacio)
        return texto ? QStringLiteral("(%1 is not null and %1 <> %2)")
                           .arg(c, citas.literal(QString(QLatin1String(""))))
                     : QStringLiteral("%1 is not null").arg(c);
    const bool entre = criterio.comparacion == TComparacion::entre;
    // Case is ignored by upper-casing both sides. "50%" with contiene becomes the pattern
    // "%50\%%", where only the first and last signs are wildcards.
    if (criterio.comparacion == TComparacion::empiezaPor || criterio.comparacion == TComparacion::contiene) {
        const QString patron =
            (criterio.comparacion == TComparacion::contiene ? QStringLiteral("%") : QString()) +
            escaparLike(criterio.valor.toUpper()) + QStringLiteral("%");
        // The form of arg with several arguments fills all the places in one pass, so a "%1"
        // inside the typed value is not replaced in turn.
        return QStringLiteral("upper(%1) like %2 escape %3")
            .arg(c, citas.literal(patron), citas.literal(QString(QLatin1Char('\\'))));
    }
    // condicionDeDia works out a bound from both dates whatever the comparison; hasta is null
    // except with entre, so the first day is passed twice.
    if (campo.clase == TClase::fechaHora && valor.typeId() == QMetaType::QDate)
        return condicionDeDia(c, criterio.comparacion, valor.toDate(),
                              entre ? hasta.toDate() : valor.toDate(), citas);
    if (entre)
        return QStringLiteral("%1 between %2 and %3")
            .arg(c, literalDe(valor, citas), literalDe(hasta, citas));
    return QStringLiteral("%1 %2 %3")
        .arg(c, QLatin1String(simbolo(criterio.comparacion)), literalDe(valor, citas));
}

std::vector<TCampo> SinExcluidos(const std::vector<TCampo>& campos, const QStringList& excluidos)
{
    std::vector<TCampo> ofrecidos;
    // Compared with the field's name, not with its label or its column text.
    for (const TCampo& campo : campos)
        if (!excluidos.contains(campo.nombre, Qt::CaseInsensitive)) ofrecidos.push_back(campo);
    return ofrecidos;
}

QString ConCondiciones(const QString& sentencia, const QStringList& condiciones)
{
    if (condiciones.isEmpty()) return sentencia;
    const QString juntas = condiciones.join(QStringLiteral(" and "));
    const TPartes p = partes(sentencia);
    // A condition added to a union would reach its last SELECT alone, so the whole statement
    // becomes a subquery; the same is done when no top-level SELECT is found. Outside the subquery
    // the columns go by their result names.
    if (p.conjuntos || p.select < 0)
        return QStringLiteral("select * from (\n%1\n) consulta\nwhere %2")
            .arg(sentencia.left(finDelTexto(sentencia)), juntas);
    auto [cabeza, cola] = partido(sentencia, p);
    if (p.where < 0) return unidos(cabeza, QStringLiteral("where ") + juntas, cola);
    // An OR at the top of the WHERE would otherwise take only its last part with the criteria.
    const int hastaToken = p.cola < 0 ? static_cast<int>(p.tokens.size()) : p.cola;
    bool conO = false;
    // An "or" within parentheses is already grouped and has a greater depth, so it does not count.
    for (int i = p.where + 1; i < hastaToken; ++i)
        conO = conO || (p.tokens[static_cast<size_t>(i)].depth == 0 &&
                        esPalabra(sentencia, p.tokens[static_cast<size_t>(i)], "or"));
    if (conO) {
        const TSqlToken& w = p.tokens[static_cast<size_t>(p.where)];
        const qsizetype fin = w.start + w.length;
        // "where a=1 or b=2 order by c" with the condition "x = 3" becomes "where (a=1 or b=2)",
        // then "and x = 3", then "order by c".
        cabeza = cabeza.left(fin) + QStringLiteral(" (") + cabeza.mid(fin).trimmed() + QLatin1Char(')');
    }
    return unidos(cabeza, QStringLiteral("and ") + juntas, cola);
}

QString ConLinea(const QString& sentencia, const QString& linea)
{
    const TPartes p = partes(sentencia);
    // Before the tail clauses the line can be one more "and" of the WHERE; without a tail it goes
    // at the end. Nothing is added to it, so the caller must give text that fits there.
    if (p.cola < 0) return sentencia + QLatin1Char('\n') + linea;
    auto [cabeza, cola] = partido(sentencia, p);
    return unidos(cabeza, linea, cola);
}

QStringList ColumnasDeLaLista(const QString& sentencia)
{
    const TPartes p = partes(sentencia);
    // An empty list means that the columns cannot be told from the text; leerCampos then falls
    // back on the field names.
    if (p.conjuntos || p.select < 0) return {};
    // The list ends at the first part that follows it, so a SELECT without FROM still ends at its
    // WHERE, its tail or the last token.
    const int fin = p.from >= 0    ? p.from
                    : p.where >= 0 ? p.where
                    : p.cola >= 0  ? p.cola
                                   : static_cast<int>(p.tokens.size());
    int i = p.select + 1;
    if (i < fin && esPalabra(sentencia, p.tokens[static_cast<size_t>(i)], "all")) ++i;
    if (i < fin && esPalabra(sentencia, p.tokens[static_cast<size_t>(i)], "distinct")) {
        ++i;
        if (i < fin && esPalabra(sentencia, p.tokens[static_cast<size_t>(i)], "on")) {
            ++i;
            // A parenthesis carries the depth outside it, so in "on (f(a), b)" the inner ")" is at
            // depth 1 and the one that ends the group is the first at depth 0.
            while (i < fin && !(p.tokens[static_cast<size_t>(i)].depth == 0 &&
                                esSimbolo(sentencia, p.tokens[static_cast<size_t>(i)], ')')))
                ++i;
            ++i;
        }
    }
    QStringList columnas;
    std::vector<TSqlToken> item;
    // Runs one step further, to i == fin, so that the last item is closed too. That test comes
    // first below because there may be no token at fin.
    for (; i <= fin; ++i) {
        const bool finItem = i == fin || (p.tokens[static_cast<size_t>(i)].depth == 0 &&
                                          esSimbolo(sentencia, p.tokens[static_cast<size_t>(i)], ','));
        if (!finItem) {
            const TSqlToken& t = p.tokens[static_cast<size_t>(i)];
            // The star of count(*) is deeper and does not count, while "e.*" stands for a number
            // of columns the text does not tell. A product such as "a * b" ends here as well.
            if (t.depth == 0 && esSimbolo(sentencia, t, '*')) return {};
            item.push_back(t);
            continue;
        }
        // One entry per item, empty for an expression, which keeps the positions equal to those of
        // the result: "a, sum(b) as t" gives "a" and an empty text.
        columnas << columnaSimple(sentencia, item);
        item.clear();
    }
    return columnas;
}

} // namespace qbe

using namespace qbe;

namespace
{

TClase claseDe(db::TFieldType tipo)
{
    switch (tipo) {
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftInteger:
    case db::TFieldType::ftLargeint:
        return TClase::entero;
    case db::TFieldType::ftFloat:
    case db::TFieldType::ftBCD:
        return TClase::numero;
    case db::TFieldType::ftDate:
        return TClase::fecha;
    case db::TFieldType::ftDateTime:
        return TClase::fechaHora;
    case db::TFieldType::ftTime:
        return TClase::hora;
    case db::TFieldType::ftBoolean:
        return TClase::logico;
    default:
        // Types not named above are compared as text.
        return TClase::texto;
    }
}

bool seOfrece(db::TFieldType tipo)
{
    // Binary contents cannot be typed in as a criterion.
    return tipo != db::TFieldType::ftBlob && tipo != db::TFieldType::ftGraphic;
}

} // namespace

TNVDBQbe::TNVDBQbe(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TNVDBQbe::SetDataset(db::TQuery* dataset)
{
    dataset_ = dataset;
    Inicializar(false);
}

void TNVDBQbe::Inicializar(bool conservar)
{
    // Must be read while the data set still holds its own statement: after Ejecutar it holds the
    // filtered one, which would then become the new base.
    base_ = dataset_ ? dataset_->SQLText() : QString();
    campos_.clear();
    // The fields belong to the old statement. They are read again on the next call of Campos, not
    // here, so this method runs no query.
    camposLeidos_ = false;
    if (!conservar) criterios_.clear();
}

void TNVDBQbe::Nquery(const QString& condicionFalsa)
{
    if (!dataset_ || !dataset_->Active()) return;
    if (base_.trimmed().isEmpty()) base_ = dataset_->SQLText();
    // The condition joins the statement as any criterion does, whichever word it came with.
    static const QRegularExpression conectivo(QStringLiteral("^\\s*(where|and)\\s+"),
                                              QRegularExpression::CaseInsensitiveOption);
    // "where 1=0" loses its first word and comes back with "where" or "and", as base_ requires.
    // base_ itself does not change, so the condition lasts only until the next run.
    abrir(ConCondiciones(base_, {QString(condicionFalsa).remove(conectivo).trimmed()}));
}

db::TDatabase* TNVDBQbe::baseDeDatos() const
{
    // Uses dataset_ without testing it, so no caller may get here without one. A query that has
    // just a database name gets its database opened through the session.
    db::TDatabase* base = dataset_->Database();
    if (!base) base = db::Session().OpenDatabase(dataset_->DatabaseName());
    base->Open();
    return base;
}

TCitas TNVDBQbe::citas() const
{
    // The lambdas below hold a bare driver pointer, so the TCitas is made afresh where it is
    // needed and must not outlive the connection.
    QSqlDriver* driver = baseDeDatos()->Connection().driver();
    if (!driver) throw Exception(QStringLiteral("La base de datos de la consulta no admite criterios."));
    return {
        [driver](const QVariant& valor) {
            // The field takes the value's own type, from which the driver decides on quotes and
            // format.
            QSqlField campo(QString(), valor.metaType());
            campo.setValue(valor);
            return driver->formatValue(campo);
        },
        [driver](const QString& nombre) { return driver->escapeIdentifier(nombre, QSqlDriver::FieldName); }};
}

void TNVDBQbe::leerCampos()
{
    // The statement's columns, from a run that gives none of its rows.
    db::TQuery describir;
    describir.SetDatabase(baseDeDatos());
    describir.SQL() << ConCondiciones(base_, {QStringLiteral("1=0")});
    // The base statement may have parameters of its own. Their values are copied by name from the
    // data set; one that it does not know is left as it is.
    for (int i = 0; i < describir.ParamCount(); ++i)
        if (db::TParam* propio = dataset_->FindParam(describir.Params(i).Name()))
            describir.Params(i).SetValue(propio->Value());
    describir.Open();
    const QStringList columnas = ColumnasDeLaLista(base_);
    // The text of the list is preferred because WHERE cannot use an alias: "e.nombre as n" has to
    // be filtered as e.nombre. It serves only when the counts agree, as otherwise positions could
    // pair a field with the wrong column; the quoted field name is used then.
    const bool porPosicion = columnas.size() == describir.FieldCount();
    const TCitas quote = citas();
    campos_.clear();
    for (int i = 0; i < describir.FieldCount(); ++i) {
        const db::TField* campo = describir.Fields(i);
        const QString columna = porPosicion ? columnas.at(i) : quote.nombre(campo->FieldName());
        // An empty columna is an item that columnaSimple could not reduce to a column, such as a
        // sum, and is not offered.
        if (columna.isEmpty() || !seOfrece(campo->DataType())) continue;
        const db::TField* propio = dataset_->FindField(campo->FieldName());
        campos_.push_back({campo->FieldName(), propio ? propio->DisplayLabel() : campo->FieldName(), columna,
                           claseDe(campo->DataType())});
    }
    // Set last, so that a failure above leaves the fields unread and the next call tries again.
    camposLeidos_ = true;
}

const std::vector<TCampo>& TNVDBQbe::Campos()
{
    if (!camposLeidos_) leerCampos();
    // The reference, and any pointer into the list, holds until Inicializar or leerCampos clears
    // it.
    return campos_;
}

std::vector<TCampo> TNVDBQbe::Ofrecidos()
{
    return SinExcluidos(Campos(), ExcluirCampos);
}

int TNVDBQbe::empresa() const
{
    bool esNumero = false;
    const int numero = Empresa.trimmed().toInt(&esNumero);
    // 0 stands for no company: a blank text, something that is not a number, zero or a negative
    // number.
    return esNumero && numero > 0 ? numero : 0;
}

const TCampo* TNVDBQbe::campoDeEmpresa()
{
    // Tested before Campos, so that without a company this method does not cause the describing
    // query to run.
    if (empresa() == 0) return nullptr;
    // Looks through all the fields and not through Ofrecidos, so the company condition applies
    // even when ExcluirCampos hides its field from the user.
    for (const TCampo& campo : Campos())
        if (campo.nombre.compare(CampoEmpresa, Qt::CaseInsensitive) == 0) return &campo;
    return nullptr;
}

QString TNVDBQbe::Aviso()
{
    // Uses the same lookup as Sentencia, so the notice appears exactly when the company condition
    // is added.
    return campoDeEmpresa() ? QStringLiteral("Empresa: %1").arg(empresa()) : QString();
}

QString TNVDBQbe::Sentencia(const std::vector<TCriterio>& criterios)
{
    const TCitas quote = citas();
    const std::vector<TCampo>& campos = Campos();
    QStringList condiciones;
    // Added on every run, with or without criteria. When there is neither a company nor a
    // criterion, ConCondiciones gives base_ back unchanged, which is how a filter is removed.
    if (const TCampo* campo = campoDeEmpresa())
        condiciones << QStringLiteral("%1 = %2").arg(campo->columna, quote.literal(empresa()));
    for (const TCriterio& criterio : criterios) {
        // An exact match, case included, since a criterion is expected to carry the name that
        // Campos gave.
        const auto campo = std::find_if(campos.begin(), campos.end(),
                                        [&](const TCampo& c) { return c.nombre == criterio.campo; });
        if (campo == campos.end())
            throw Exception(QStringLiteral("El campo %1 no está en la consulta.").arg(criterio.campo));
        condiciones << Condicion(*campo, criterio, FormatoFecha, quote);
    }
    return ConCondiciones(base_, condiciones);
}

void TNVDBQbe::Ejecutar(const std::vector<TCriterio>& criterios)
{
    // Built before anything changes, so a wrong value throws while the old criteria and the open
    // rows are still in place.
    const QString sentencia = Sentencia(criterios);
    // Stored before the run, so that if the server refuses the statement the dialog still shows
    // what was typed.
    criterios_ = criterios;
    abrir(sentencia);
}

void TNVDBQbe::abrir(const QString& sentencia)
{
    // base_ is not touched here, which keeps the filtered text from becoming the next starting
    // point. If Open raises, the data set is left with the new SQL.
    dataset_->Close();
    dataset_->SQL() = QStringList{sentencia};
    dataset_->Open();
}

void TNVDBQbe::Click()
{
    if (!dataset_) return;
    // The data set may have been given its SQL after SetDataset. The criteria are kept so that the
    // dialog can show them again.
    if (base_.trimmed().isEmpty()) Inicializar(true);
    if (base_.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("No hay una sentencia SQL para consultar."));
        return;
    }
    // Read now so that a statement the server refuses raises before any dialog is built.
    Campos();
    TNVDBQbeDialogo dialogo(*this, window());
    if (dialogo.exec() != QDialog::Accepted) return;
    Ejecutar(dialogo.Criterios());
}

TNVDBQbeDialogo::TNVDBQbeDialogo(TOrigen& qbe, QWidget* parent) : QDialog(parent), qbe_(qbe)
{
    setObjectName(QStringLiteral("TNVDBQbeDialogo"));
    setWindowTitle(QStringLiteral("Query by Example"));
    auto* layout = new QVBoxLayout(this);
    const QString aviso = qbe.Aviso();
    if (!aviso.isEmpty()) layout->addWidget(new QLabel(aviso, this));

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* hoja = new QWidget(area);
    auto* grilla = new QGridLayout(hoja);
    const char* titulos[] = {"Campo", "Condición", "Valor", "Hasta"};
    for (int col = 0; col < 4; ++col) {
        auto* titulo = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(titulos[col])), hoja);
        grilla->addWidget(titulo, 0, col);
    }
    int fila = 1;
    for (const TCampo& campo : qbe.Ofrecidos()) {
        TLinea linea{campo.nombre, new QComboBox(hoja), new QLineEdit(hoja), new QLineEdit(hoja)};
        linea.comparacion->setObjectName(QStringLiteral("Condicion_") + campo.nombre);
        linea.valor->setObjectName(QStringLiteral("Valor_") + campo.nombre);
        linea.hasta->setObjectName(QStringLiteral("Hasta_") + campo.nombre);
        // The blank first entry, with -1, means no criterion on this field; the others carry their
        // enum value as data, which Criterios casts back.
        linea.comparacion->addItem(QString(), -1);
        for (TComparacion c : ComparacionesDe(campo.clase))
            linea.comparacion->addItem(NombreComparacion(c), static_cast<int>(c));
        if (campo.clase == TClase::fecha || campo.clase == TClase::fechaHora) {
            linea.valor->setPlaceholderText(qbe.Formato());
            linea.hasta->setPlaceholderText(qbe.Formato());
        }
        linea.hasta->setEnabled(false);
        QLineEdit* hasta = linea.hasta;
        QComboBox* comparacion = linea.comparacion;
        // Connected before the earlier criteria are put back, so that restoring entre enables
        // hasta as well.
        connect(comparacion, &QComboBox::currentIndexChanged, hasta, [comparacion, hasta] {
            hasta->setEnabled(comparacion->currentData().toInt() == static_cast<int>(TComparacion::entre));
        });
        for (const TCriterio& previo : qbe.Criterios())
            if (previo.campo == campo.nombre) {
                comparacion->setCurrentIndex(comparacion->findData(static_cast<int>(previo.comparacion)));
                linea.valor->setText(previo.valor);
                linea.hasta->setText(previo.hasta);
            }
        grilla->addWidget(new QLabel(campo.etiqueta, hoja), fila, 0);
        grilla->addWidget(linea.comparacion, fila, 1);
        grilla->addWidget(linea.valor, fila, 2);
        grilla->addWidget(linea.hasta, fila, 3);
        lineas_.push_back(linea);
        ++fila;
    }
    // The empty row after the last one takes the spare height, which keeps the fields together at
    // the top.
    grilla->setRowStretch(fila, 1);
    area->setWidget(hoja);
    layout->addWidget(area, 1);

    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("Aceptar"));
    QPushButton* limpiar = botones->addButton(QStringLiteral("Limpiar"), QDialogButtonBox::ResetRole);
    limpiar->setObjectName(QStringLiteral("Limpiar"));
    QPushButton* cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("Cancelar"));
    connect(aceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(limpiar, &QPushButton::clicked, this, [this] { Limpiar(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(botones);
    resize(560, 420);
}

std::vector<TCriterio> TNVDBQbeDialogo::Criterios() const
{
    std::vector<TCriterio> criterios;
    for (const TLinea& linea : lineas_) {
        const int c = linea.comparacion->currentData().toInt();
        if (c < 0) continue;
        // hasta is passed along even when it is disabled; Valores reads it for entre alone.
        criterios.push_back(
            {linea.campo, static_cast<TComparacion>(c), linea.valor->text(), linea.hasta->text()});
    }
    return criterios;
}

void TNVDBQbeDialogo::Aceptar()
{
    // A value that does not fit its field is told here, and the dialog stays for its correction.
    try {
        qbe_.Comprobar(Criterios());
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, mbOK);
        return;
    }
    // Nothing is run here: Click collects the criteria again once exec has returned, and starts
    // the query itself.
    accept();
}

void TNVDBQbeDialogo::Limpiar()
{
    for (const TLinea& linea : lineas_) {
        // Going back to index 0 also disables hasta through the signal. The dialog stays open and
        // nothing runs; accepting afterwards gives no criteria, so that run drops the old ones.
        linea.comparacion->setCurrentIndex(0);
        linea.valor->clear();
        linea.hasta->clear();
    }
}
