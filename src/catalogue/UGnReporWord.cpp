// Word merge: the result rows as the merge data file of the report's template, the template opened
// with the word processor of textos.ini; and the actions of the exchange of report definitions.
#include "catalogue/UGnRepor.h"

#include "catalogue/UArcWord.h"
#include "catalogue/UBProgre.h"
#include "exchange/UGExpImp.h"
#include "platform/db/DBControls.h"
#include "platform/db/Query.h"
#include "platform/files/Cells.h"
#include "platform/files/Changes.h"
#include "platform/files/PendingFiles.h"
#include "platform/report/Expr.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>

#include <langinfo.h>

#include <memory>

namespace
{

// The separator of the workstation's short date format (the C library's LC_TIME).
QChar separadorFecha()
{
    const char* formato = nl_langinfo(D_FMT);
    for (const char* c = formato; c && *c; ++c)
        if (*c == '%' && c[1]) {
            ++c;
        } else if (*c != ' ') {
            return QChar::fromLatin1(*c);
        }
    return QLatin1Char('/');
}

// "#.##.00" from the number's digits: four after the separator, none before it for a value below 1.
QString numeroCombinacion(std::string_view digitos)
{
    char fijo[80];
    const size_t largo = files::DecimalDigits(digitos, 4, fijo, sizeof fijo);
    if (largo == 0) return QString();
    std::string_view texto(fijo, largo);
    const bool negativo = texto.front() == '-';
    if (negativo) texto.remove_prefix(1);
    const size_t punto = texto.find('.');
    const std::string_view entero = texto.substr(0, punto);
    return (negativo ? QStringLiteral("-") : QString()) +
           (entero == "0" ? QString()
                          : QString::fromLatin1(entero.data(), static_cast<qsizetype>(entero.size()))) +
           qr::DecimalSeparator() + QString::fromLatin1(texto.data() + punto + 1, 4);
}

// "dd/mm/yyyy " with the workstation's separator; a time alone has the zero date.
QString fechaCombinacion(const QDateTime& valor, const QChar separador)
{
    const QDate dia = valor.date().isValid() ? valor.date() : QDate(1899, 12, 30);
    const auto cifras = [](int numero, int ancho) {
        return QString::number(numero).rightJustified(ancho, u'0');
    };
    return cifras(dia.day(), 2) + separador + cifras(dia.month(), 2) + separador + cifras(dia.year(), 4) +
           QLatin1Char(' ');
}

// A tab or a line break inside a value would move every later value of the row, or start a row.
// True when there was one.
bool sinSeparadores(QString& texto)
{
    bool cambiado = false;
    for (QChar& c : texto)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
            cambiado = true;
        }
    return cambiado;
}

// The digits of a number field of row `fila`: the server's own when the result holds them, so
// that a decimal keeps every digit.
QString numeroDeCampo(const db::TDataSet& dataSet, const db::TField& campo, int fila)
{
    std::string_view texto;
    bool nulo = true;
    if (dataSet.ServerText(fila, campo.Index(), texto, nulo)) return numeroCombinacion(texto);
    QByteArray convertido;
    return numeroCombinacion(files::CellOf(campo.Value(), convertido).text);
}

// The merge data file of Word: the current record's fields, a line each, and what had to change.
class TArchivoCombinacion
{
public:
    explicit TArchivoCombinacion(const db::TDataSet& dataSet) : dataSet_(dataSet) {}

    QByteArray Cabecera() const
    {
        QStringList titulos;
        for (int i = 0; i < dataSet_.FieldCount(); ++i) {
            QString titulo = dataSet_.Fields(i)->DisplayLabel();
            sinSeparadores(titulo);
            titulos << titulo;
        }
        return vcl::ToAnsi(titulos.join(QLatin1Char('\t'))) + "\r\n";
    }

    QByteArray Linea(const QChar separador)
    {
        QByteArray linea;
        for (int i = 0; i < dataSet_.FieldCount(); ++i) {
            if (i > 0) linea += '\t';
            // One byte a character, as the table files write it.
            const QByteArray texto = textoCombinacion(i, separador).toUtf8();
            const qsizetype inicio = linea.size();
            linea.resize(inicio + texto.size());
            const files::AnsiWritten escrito =
                files::Utf8ToAnsi(std::string_view(texto.constData(), static_cast<size_t>(texto.size())),
                                  linea.data() + inicio);
            linea.truncate(inicio + static_cast<qsizetype>(escrito.characters));
            if (escrito.replaced) cambios_.Note(i, files::Change::replacedCharacters);
        }
        return linea + "\r\n";
    }

    QString Aviso(const QString& archivo) const { return cambios_.Notice(archivo, dataSet_.FieldNames()); }

private:
    // A field of the current record as the merge file holds it. Binary values have no text form.
    QString textoCombinacion(int indice, const QChar separador)
    {
        const db::TField& campo = *dataSet_.Fields(indice);
        if (campo.IsNull()) return QString();
        using db::TFieldType;
        switch (campo.DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            QString texto = campo.AsString();
            if (sinSeparadores(texto)) cambios_.Note(indice, files::Change::separatorsAsBlanks);
            return texto;
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return QString::number(campo.AsInteger());
        case TFieldType::ftFloat:
        case TFieldType::ftBCD:
            return numeroDeCampo(dataSet_, campo, dataSet_.RecNo() - 1);
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return fechaCombinacion(campo.AsDateTime(), separador);
        case TFieldType::ftTime:
            return fechaCombinacion(QDateTime(QDate(), campo.Value().toTime()), separador);
        case TFieldType::ftBoolean:
            return campo.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return QString();
        }
    }

    const db::TDataSet& dataSet_;
    files::ValueChanges cambios_;
};

void escribir(QSaveFile& archivo, const QByteArray& bytes)
{
    if (archivo.write(bytes) != bytes.size())
        throw Exception(files::WriteErrorText(archivo.fileName(), archivo.errorString()));
}

// The word processor's path as textos.ini holds it (empty when it is not there).
QString rutaWord()
{
    return TIniFile(FArchivoTextos()).ReadString(kSeccionRuta, kClaveWord).trimmed();
}

QString campoReporte(const db::TDataSet& reportes, const char* nombre)
{
    if (!reportes.Active() || reportes.IsEmpty()) return QString();
    return reportes.FieldByName(QLatin1String(nombre))->AsString().trimmed();
}

} // namespace

void TFrmGnRepor::PCrearWord()
{
    SvDlgWord = new vcl::TSaveDialog(this);
    SvDlgWord->setObjectName(QStringLiteral("SvDlgWord"));
    SvDlgWord->Title = QStringLiteral("Guarda Archivo de Datos Como");
    SvDlgWord->Filter = QStringLiteral("Documento Word de Datos|*.doc|Todos los archivos|*.*");
    const std::pair<QAction*, void (TFrmGnRepor::*)()> acciones[] = {
        {ActCombiWord, &TFrmGnRepor::ActCombiWordExecute},
        {ActPrepararWord, &TFrmGnRepor::ActPrepararWordExecute},
        {ActExportarReportes, &TFrmGnRepor::ActExportarReportesExecute},
        {ActImportarReportes, &TFrmGnRepor::ActImportarReportesExecute}};
    for (const auto& [accion, manejador] : acciones)
        connect(accion, &QAction::triggered, this,
                [this, manejador = manejador] { vcl::Guarded([&] { (this->*manejador)(); }); });
}

void TFrmGnRepor::ActCombiWordExecute()
{
    const QString datos = campoReporte(*QryRmenu, "pla_exce");
    if (datos.isEmpty()) throw Exception(QStringLiteral("El reporte no tiene Archivo de Datos de Word."));
    // Word is not started on the rows of a writing the user stopped.
    if (!PGenerarArchivoDatos(vcl::LocalPath(datos))) return;
    PAbrirWord(campoReporte(*QryRmenu, "pla_word"));
}

void TFrmGnRepor::ActPrepararWordExecute()
{
    if (!SvDlgWord->Execute() || SvDlgWord->FileName.isEmpty()) return;
    QString archivo = SvDlgWord->FileName;
    if (QFileInfo(archivo).suffix().isEmpty()) archivo += QStringLiteral(".doc");
    if (QFileInfo::exists(archivo) && MessageDlg(archivo + QStringLiteral("Ya Existe. Desea Reemplazarlo."),
                                                 mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    PGenerarArchivoDatos(archivo);
}

bool TFrmGnRepor::PGenerarArchivoDatos(const QString& archivo)
{
    db::TDataSet* resultado = dtsFrm->DataSet();
    // A closed result holds the stored statement without the criteria: it has no rows to merge, and
    // creating the file first would destroy the merge file that is there.
    if (!resultado || !resultado->Active())
        throw Exception(QStringLiteral("No Hay Resultado Para Exportar. Ejecute Primero la Consulta."));
    const auto progreso = std::make_unique<TFrmProgreso>(this);
    const auto cerrar = qScopeGuard([&progreso] { progreso->PTerminar(); });
    // The rows go to a temporary file beside the target, which replaces it only once written.
    QSaveFile datos(archivo);
    if (!datos.open(QIODevice::WriteOnly))
        throw Exception(files::WriteErrorText(archivo, datos.errorString()));
    TArchivoCombinacion combinacion(*resultado);
    escribir(datos, combinacion.Cabecera());
    progreso->PIniciar();
    const int total = resultado->RecordCount();
    const QChar separador = separadorFecha();
    int conteo = 0;
    resultado->First();
    while (!resultado->Eof() && !gCancelado) {
        escribir(datos, combinacion.Linea(separador));
        resultado->Next();
        ++conteo;
        progreso->PActualizar(QStringLiteral("Procesando Archivo de Datos ..."), total, conteo);
    }
    const bool cancelado = gCancelado;
    if (!datos.commit()) throw Exception(files::WriteErrorText(archivo, datos.errorString()));
    progreso->PTerminar();
    ShowMessage(QStringLiteral("Proceso : Export Archivo de Datos Finalizada."));
    PAvisarCambios(combinacion.Aviso(archivo));
    return !cancelado;
}

void TFrmGnRepor::PAbrirWord(const QString& documento)
{
    if (!QFileInfo(vcl::ConfigFolder()).isDir()) PRutaWord();
    QString programa = vcl::LocalPath(rutaWord());
    while (programa.isEmpty() || !QFileInfo(programa).isFile()) {
        if (MessageDlg(QStringLiteral("La ruta del archivo ejecutable de Microsoft Word no existe. "
                                      "Desea asignarla ahora?"),
                       mtInformation, mbYes | mbNo) != mrYes)
            return;
        PRutaWord();
        programa = vcl::LocalPath(rutaWord());
    }
    const QString local = vcl::LocalPath(documento);
    if (documento.trimmed().isEmpty() || !QFileInfo(local).isFile())
        throw Exception(QStringLiteral("El archivo ") + documento + QStringLiteral(" no existe."));
    // The program itself with the document as its one argument: no shell reads either, and an
    // absolute path never starts with "-", so the program cannot take it for an option.
    const QString ejecutable = QFileInfo(programa).absoluteFilePath();
    if (!QProcess::startDetached(ejecutable, {QFileInfo(local).absoluteFilePath()}))
        throw Exception(QStringLiteral("No se pudo iniciar el programa ") +
                        QDir::toNativeSeparators(ejecutable) + QStringLiteral(" con el archivo ") +
                        documento + QStringLiteral(". Revise la ruta de Microsoft Word en textos.ini."));
}

void TFrmGnRepor::PRutaWord()
{
    const auto forma = std::make_unique<TFrmArchivoWord>(this);
    forma->ShowModal();
}

void TFrmGnRepor::ActExportarReportesExecute()
{
    const auto ventana = std::make_unique<TFrmExport>(this);
    ventana->PExportar();
}

void TFrmGnRepor::ActImportarReportesExecute()
{
    const auto ventana = std::make_unique<TFrmExport>(this);
    ventana->PImportar();
}
