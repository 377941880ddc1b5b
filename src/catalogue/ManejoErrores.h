#pragma once
// The application's exception handler: the database layer's and the conversions' English texts
// become Spanish ones, constraint names are looked up in the local table of constraint texts.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// Looks a constraint's text up by its name; nullopt when the table has no row for it.
using TBuscaRestriccion = std::function<std::optional<QString>(const QString& nombre)>;

struct TMensajeError {
    bool mostrar = true; // false: the failure is not shown and makes no sound
    QString texto;       // Prefix + CR CR + Text
};

// The box a failure gets. The look-up may raise; its failure is then added to the text.
TMensajeError FMensajeExcepcion(const std::exception& error, const TBuscaRestriccion& buscar);

// The constraint name of a server text, as the handler reads it ("constraint 'NAME'."); empty
// when the text names none.
QString FNombreRestriccion(const QString& mensaje);
