/*
 * Turns an exception into the Spanish message shown to the user. The exception's type picks at
 * most one set of rules, which look for known English phrases in the raw message and rewrite a
 * prefix and a text that are joined at the end. For engine errors the constraint's name is cut out
 * of the message and handed to the caller's lookup, whose answer replaces the text.
 */
#include "catalogue/ManejoErrores.h"

#include "platform/db/Errors.h"

namespace
{

const QString kCR = QStringLiteral("\r");

// texto starts as the raw message, so a message no rule knows still reaches the user untranslated.
struct Textos {
    QString prefijo;
    QString texto;
};

// Text of a constraint row: two texts separated by "; " serve updates and deletes apart.
QString textoSegunOperacion(const QString& descripcion, const QString& mensaje)
{
    const qsizetype sep = descripcion.indexOf(QLatin1Char(';'));
    if (sep < 0) return descripcion;
    // Skips the semicolon and the blank after it: "a; b" gives "b" for a DELETE and "a" otherwise.
    if (mensaje.contains(QLatin1String("DELETE"))) return descripcion.mid(sep + 2, 120);
    return descripcion.left(sep);
}

// The tests are not exclusive: prefixes add up, and a constraint text found last replaces what
// earlier rules put in texto. They read mensaje, which stays whole while t changes.
void reglasMotor(const QString& mensaje, Textos& t, const TBuscaRestriccion& buscar)
{
    if (mensaje.contains(QLatin1String("Field value required."))) {
        t.prefijo += QStringLiteral("No se permiten Valores Nulos ");
        t.texto.clear();
    }
    if (mensaje.contains(QLatin1String("PRIMARY KEY"))) t.prefijo += QStringLiteral("Registro duplicado");
    if (mensaje.contains(QLatin1String("TABLE REFERENCES")))
        t.prefijo += QStringLiteral("El registro es Utilizado en otra tabla");
    if (mensaje.contains(QLatin1String(" Unable to bind foreign key constraint"))) {
        t.prefijo += QStringLiteral("Actualización ");
        t.texto = QStringLiteral("El registro es utilizado por otra tabla");
    }
    if (!mensaje.contains(QLatin1String("constraint"))) return;
    const QString nombre = FNombreRestriccion(mensaje);
    if (nombre.isEmpty()) return;
    try {
        // With no lookup, or no row for the name, texto becomes empty and only the prefix is left.
        t.texto = textoSegunOperacion(buscar ? buscar(nombre).value_or(QString()) : QString(), mensaje);
    } catch (const std::exception& lookupError) {
        // Without the table of texts the user still sees what failed, and why the text is missing.
        t.texto = t.texto + kCR + QString::fromUtf8(lookupError.what());
    }
}

void reglasCapaDatos(const QString& mensaje, Textos& t)
{
    // "300 is not valid for field 'EDAD'. The allowed range is 0 to 255" gives valor "300 ", campo
    // "EDAD", bajo "0" and alto "255".
    if (mensaje.contains(QLatin1String("The allowed range is"))) {
        const qsizetype blank = mensaje.indexOf(QLatin1Char(' '));
        const QString valor = mensaje.left(blank + 1);
        const qsizetype forField = mensaje.indexOf(QLatin1String("for field '"));
        const qsizetype nameStart = forField < 0 ? -1 : forField + 11;
        const qsizetype nameEnd = nameStart < 0 ? -1 : mensaje.indexOf(QLatin1Char('\''), nameStart);
        const QString campo = nameEnd < 0 ? QString() : mensaje.mid(nameStart, nameEnd - nameStart);
        const qsizetype range = mensaje.indexOf(QLatin1String("range is")) + 9;
        const qsizetype to = mensaje.indexOf(QLatin1String(" to "), range);
        const QString bajo = to < 0 ? mensaje.mid(range) : mensaje.mid(range, to - range);
        const QString alto = to < 0 ? QString() : mensaje.mid(to + 4);
        t.texto = valor + QStringLiteral("No es un valor valido para el campo ") + campo +
                  QStringLiteral(".") + kCR + QStringLiteral("El rango permitido es de ") + bajo +
                  QStringLiteral(" a ") + alto;
        return;
    }
    if (mensaje.contains(QLatin1String("must have a value"))) {
        // Drops the six characters of "Field " to put the Spanish words in their place.
        QString texto = QStringLiteral("El campo ") + t.texto.mid(6);
        texto = texto.left(texto.indexOf(QLatin1String("must have a value"))) +
                QStringLiteral(" debe tener un valor  ");
        t.texto = texto;
    }
}

void reglasConversion(const QString& mensaje, Textos& t)
{
    const QLatin1String fecha("is not a valid date and time");
    // Must come before the general test below, whose phrase is also part of this one.
    if (mensaje.contains(fecha)) {
        t.texto = t.texto.left(t.texto.indexOf(fecha)) + QStringLiteral(" No es una fecha válida");
        return;
    }
    if (mensaje.contains(QLatin1String("is not a valid ")))
        t.texto = QStringLiteral(" No es un valor válido");
}

} // namespace

QString FNombreRestriccion(const QString& mensaje)
{
    const qsizetype at = mensaje.indexOf(QLatin1String("constraint"));
    if (at < 0) return QString();
    // Skips the word (10) and two more characters, a blank and the opening quote: from constraint
    // "PK_X": the rest is PK_X": with the colon at 5, and left(4) gives PK_X.
    const QString resto = mensaje.mid(at + 10 + 2);
    qsizetype q = resto.indexOf(QLatin1Char('.'));
    if (q < 0) q = resto.indexOf(QLatin1Char(':'));
    // The name is what stands before the quote that closes it.
    if (q < 2) return QString();
    return resto.left(q - 1);
}

TMensajeError FMensajeExcepcion(const std::exception& error, const TBuscaRestriccion& buscar)
{
    const auto* base = dynamic_cast<const Exception*>(&error);
    const QString mensaje = base ? base->Message() : QString::fromUtf8(error.what());
    Textos t{QString(), mensaje};
    if (dynamic_cast<const EDBEngineError*>(&error))
        reglasMotor(mensaje, t, buscar);
    else if (dynamic_cast<const EDatabaseError*>(&error))
        reglasCapaDatos(mensaje, t);
    else if (dynamic_cast<const EConvertError*>(&error))
        reglasConversion(mensaje, t);
    // Checked after the rules and for every exception type; this message yields false and no text.
    if (mensaje.contains(QLatin1String("At beginning of table"))) return {false, QString()};
    return {true, t.prefijo + kCR + kCR + t.texto};
}
