#include "platform/suite/ExcelExport.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/Exception.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace suite
{

namespace
{

// Excel keeps at most this many characters in a cell; longer text is cut to it, or Excel refuses
// the workbook.
constexpr int kCellTextMax = 32767;
// Excel's widest column, in characters.
constexpr int kExcelColumnWidthMax = 255;
// Integers beyond this lose digits as Excel numbers (doubles), so they are written as text.
constexpr qint64 kExactIntegerMax = qint64(1) << 53;

bool defaultOpen(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

TvxExcelExport::TOpener& defaultOpener()
{
    static TvxExcelExport::TOpener opener = defaultOpen;
    return opener;
}

QByteArray fileArg(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes a file when the scope is left, unless kept.
class FileGuard
{
public:
    explicit FileGuard(QString path = QString()) : path_(std::move(path)) {}
    ~FileGuard()
    {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    const QString& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    QString path_;
};

QString cannotCreate(const QString& workbook, const QString& reason)
{
    return QStringLiteral("No se pudo crear el libro de Excel \"%1\": %2")
        .arg(QDir::toNativeSeparators(workbook), reason);
}

// A new workbook of the temporary folder, which others may read: only its owner can open it.
QString createFreshTarget()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Exportar-XXXXXX.xlsx"));
    file.setAutoRemove(false);
    if (!file.open()) throw Exception(cannotCreate(file.fileTemplate(), file.errorString()));
    return file.fileName();
}

// The workbook is written under a new name beside the target and only renamed to it when complete.
// It is made with the permissions of any new file of the user.
QString createPartFile(const QString& target)
{
    const QFileInfo info(target);
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    QString reason;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile file(stem + QString::number(QRandomGenerator::global()->generate(), 36) +
                   QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
        reason = file.errorString();
        if (!QFileInfo::exists(file.fileName())) break; // not a clash of names: a new name will not help
    }
    throw Exception(cannotCreate(target, reason));
}

// A file being replaced keeps its permissions.
void takePermissions(const QString& part, const QString& target)
{
    if (QFileInfo::exists(target)) QFile::setPermissions(part, QFile::permissions(target));
}

void checkWrite(lxw_error error, const QString& target)
{
    if (error == LXW_NO_ERROR) return;
    throw Exception(QStringLiteral("No se pudo escribir el libro de Excel \"%1\": %2")
                        .arg(QDir::toNativeSeparators(target), QString::fromUtf8(lxw_strerror(error))));
}

lxw_color_t excelColor(TColor color)
{
    const quint32 red = color & 0xFF;
    const quint32 green = (color >> 8) & 0xFF;
    const quint32 blue = (color >> 16) & 0xFF;
    const lxw_color_t rgb = (red << 16) | (green << 8) | blue;
    // libxlsxwriter reads 0 as "no colour".
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

bool isPlainColor(TColor color)
{
    return color <= 0x00FFFFFF;
}

// A cell's text, cut to what Excel keeps (never between the halves of a surrogate pair).
QByteArray cellText(const QString& text)
{
    if (text.size() <= kCellTextMax) return text.toUtf8();
    qsizetype length = kCellTextMax;
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length).toUtf8();
}

int naturalWidth(const db::TField& field)
{
    using db::TFieldType;
    if (field.DisplayWidth() > 0) return field.DisplayWidth();
    switch (field.DataType()) {
    case TFieldType::ftString:
        return field.Size() > 0 ? field.Size() : 20;
    case TFieldType::ftMemo:
        return 50;
    case TFieldType::ftSmallint:
        return 8;
    case TFieldType::ftInteger:
        return 12;
    case TFieldType::ftLargeint:
        return 20;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return 15;
    case TFieldType::ftDate:
        return 11;
    case TFieldType::ftDateTime:
        return 20;
    case TFieldType::ftTime:
        return 10;
    case TFieldType::ftBoolean:
        return 8;
    default:
        return 10;
    }
}

lxw_datetime excelDateTime(const QDate& date, const QTime& time)
{
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// Writes the rows of a data set into a workbook, sheet by sheet, row by row.
class WorkbookWriter
{
public:
    WorkbookWriter(const TvxExcelExport& exporter, std::vector<const db::TField*> fields, QString path)
        : exporter_(exporter), fields_(std::move(fields)), path_(std::move(path))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        const QByteArray name = fileArg(path_);
        workbook_.reset(workbook_new_opt(name.constData(), &options));
        if (!workbook_) checkWrite(LXW_ERROR_MEMORY_MALLOC_FAILED, path_);
        makeFormats();
    }

    void Write(const db::TDataSet& dataSet)
    {
        const int count = dataSet.RecordCount();
        const int perSheet = std::clamp(exporter_.RowsPerSheet, 1, LXW_ROW_MAX - 1);
        startSheet();
        for (int row = 0; row < count; ++row) {
            if (row > 0 && row % perSheet == 0) startSheet();
            const auto sheetRow = static_cast<lxw_row_t>(row % perSheet + 1);
            for (size_t column = 0; column < fields_.size(); ++column)
                writeCell(sheetRow, static_cast<lxw_col_t>(column), *fields_[column],
                          dataSet.ValueAt(row, fields_[column]->Index()));
        }
    }

    // Assembles the file. libxlsxwriter frees the workbook whatever the outcome.
    void Close() { checkWrite(workbook_close(workbook_.release()), path_); }

private:
    struct WorkbookFree {
        void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
    };

    void makeFormats()
    {
        header_ = workbook_add_format(workbook_.get());
        const TvxExcelSettings& settings = exporter_.Settings;
        if (isPlainColor(settings.HeaderColor)) {
            format_set_pattern(header_, LXW_PATTERN_SOLID);
            format_set_bg_color(header_, excelColor(settings.HeaderColor));
        }
        if (isPlainColor(settings.HeaderFontColor))
            format_set_font_color(header_, excelColor(settings.HeaderFontColor));
        const quint8 style = settings.HeaderFontStyle;
        if (style & 1) format_set_bold(header_);
        if (style & 2) format_set_italic(header_);
        if (style & 4) format_set_underline(header_, LXW_UNDERLINE_SINGLE);
        if (style & 8) format_set_font_strikeout(header_);
        date_ = numberFormat("dd/mm/yyyy");
        dateTime_ = numberFormat("dd/mm/yyyy hh:mm:ss");
        time_ = numberFormat("hh:mm:ss");
    }

    lxw_format* numberFormat(const char* pattern)
    {
        lxw_format* format = workbook_add_format(workbook_.get());
        format_set_num_format(format, pattern);
        return format;
    }

    // Decimals as the field keeps them; a field without a scale shows Excel's general form.
    lxw_format* decimalFormat(int precision)
    {
        if (precision <= 0) return nullptr;
        auto found = decimals_.find(precision);
        if (found != decimals_.end()) return found->second;
        const QByteArray pattern = "#,##0." + QByteArray(precision, '0');
        return decimals_[precision] = numberFormat(pattern.constData());
    }

    void startSheet()
    {
        ++sheets_;
        const QByteArray name = QStringLiteral("Hoja%1").arg(sheets_).toUtf8();
        sheet_ = workbook_add_worksheet(workbook_.get(), name.constData());
        if (!sheet_) checkWrite(LXW_ERROR_CREATING_TMPFILE, path_);
        setColumnWidths();
        if (exporter_.FreezeHeader) worksheet_freeze_panes(sheet_, 1, 0);
        for (size_t column = 0; column < fields_.size(); ++column) {
            const QByteArray caption = cellText(fields_[column]->DisplayLabel());
            checkWrite(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column), caption.constData(),
                                              header_),
                       path_);
        }
    }

    // Widths go before the rows: in constant-memory mode a sheet is written as it goes.
    void setColumnWidths()
    {
        const int limit = exporter_.MaxColumnWidth > 0
                              ? std::min(exporter_.MaxColumnWidth, kExcelColumnWidthMax)
                              : kExcelColumnWidthMax;
        for (size_t column = 0; column < fields_.size(); ++column) {
            const db::TField& field = *fields_[column];
            const auto captionWidth = static_cast<int>(field.DisplayLabel().size()) + 2;
            const int width = std::min(std::max(naturalWidth(field), captionWidth), limit);
            const auto index = static_cast<lxw_col_t>(column);
            checkWrite(worksheet_set_column(sheet_, index, index, width, nullptr), path_);
        }
    }

    void writeCell(lxw_row_t row, lxw_col_t column, const db::TField& field, const QVariant& value)
    {
        if (value.isNull() || !value.isValid()) return;
        checkWrite(cellWriter(row, column, field, value), path_);
    }

    lxw_error cellWriter(lxw_row_t row, lxw_col_t column, const db::TField& field, const QVariant& value)
    {
        using db::TFieldType;
        switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return writeInteger(row, column, value);
        case TFieldType::ftFloat:
            return writeNumber(row, column, value, nullptr);
        case TFieldType::ftBCD:
            return writeNumber(row, column, value, decimalFormat(field.Precision()));
        case TFieldType::ftBoolean:
            if (value.typeId() != QMetaType::Bool) return writeText(row, column, value.toString());
            return worksheet_write_boolean(sheet_, row, column, value.toBool(), nullptr);
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return writeDate(row, column, field.DataType(), value);
        case TFieldType::ftTime:
            return writeTime(row, column, value);
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
            return LXW_NO_ERROR; // bytes have no cell form
        default:
            return writeText(row, column, value.toString());
        }
    }

    lxw_error writeText(lxw_row_t row, lxw_col_t column, const QString& text)
    {
        if (text.isEmpty()) return LXW_NO_ERROR;
        const QByteArray bytes = cellText(text);
        return worksheet_write_string(sheet_, row, column, bytes.constData(), nullptr);
    }

    lxw_error writeInteger(lxw_row_t row, lxw_col_t column, const QVariant& value)
    {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok) return writeNumber(row, column, value, nullptr);
        if (number > kExactIntegerMax || number < -kExactIntegerMax)
            return writeText(row, column, QString::number(number));
        return worksheet_write_number(sheet_, row, column, static_cast<double>(number), nullptr);
    }

    lxw_error writeNumber(lxw_row_t row, lxw_col_t column, const QVariant& value, lxw_format* format)
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Not a number, or NaN and infinities, which a workbook cannot hold as numbers.
        if (!ok || !std::isfinite(number)) return writeText(row, column, value.toString());
        return worksheet_write_number(sheet_, row, column, number, format);
    }

    lxw_error writeDate(lxw_row_t row, lxw_col_t column, db::TFieldType type, const QVariant& value)
    {
        QDate date;
        QTime time(0, 0);
        if (value.typeId() == QMetaType::QDate) {
            date = value.toDate();
        } else if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dateTime = value.toDateTime();
            date = dateTime.date();
            if (type == db::TFieldType::ftDateTime) time = dateTime.time();
        }
        // Excel's dates start in 1900.
        if (!date.isValid() || date.year() < 1900) return writeText(row, column, value.toString());
        lxw_datetime cell = excelDateTime(date, time);
        return worksheet_write_datetime(sheet_, row, column, &cell,
                                        type == db::TFieldType::ftDate ? date_ : dateTime_);
    }

    lxw_error writeTime(lxw_row_t row, lxw_col_t column, const QVariant& value)
    {
        const QTime time =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!time.isValid()) return writeText(row, column, value.toString());
        // A time alone is the fraction of a day.
        return worksheet_write_number(sheet_, row, column, time.msecsSinceStartOfDay() / 86400000.0, time_);
    }

    const TvxExcelExport& exporter_;
    std::vector<const db::TField*> fields_;
    QString path_;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    lxw_format* header_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* time_ = nullptr;
    std::map<int, lxw_format*> decimals_;
};

std::vector<const db::TField*> exportedFields(const db::TDataSet& dataSet, const QStringList& names)
{
    std::vector<const db::TField*> fields;
    if (names.isEmpty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i)->Visible()) fields.push_back(dataSet.Fields(i));
    }
    for (const QString& name : names) {
        const db::TField* field = dataSet.FindField(name.trimmed());
        if (!field)
            throw Exception(QStringLiteral("El campo \"%1\" no existe en los datos a exportar.").arg(name));
        fields.push_back(field);
    }
    if (fields.size() > static_cast<size_t>(LXW_COL_MAX))
        throw Exception(QStringLiteral("Una hoja de Excel admite como máximo %1 columnas; se eligieron %2.")
                            .arg(LXW_COL_MAX)
                            .arg(fields.size()));
    return fields;
}

void replaceFile(const QString& from, const QString& to)
{
    if (std::rename(fileArg(from).constData(), fileArg(to).constData()) == 0) return;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw Exception(QStringLiteral("No se pudo guardar el libro de Excel \"%1\": %2")
                        .arg(QDir::toNativeSeparators(to), reason));
}

} // namespace

TvxExcelExport::TvxExcelExport(QObject* owner) : QObject(owner), Opener(defaultOpener()) {}

TvxExcelExport::~TvxExcelExport() = default;

TvxExcelExport::TOpener TvxExcelExport::SetDefaultOpener(TOpener opener)
{
    TOpener previous = defaultOpener();
    defaultOpener() = opener ? std::move(opener) : TOpener(defaultOpen);
    return previous;
}

void TvxExcelExport::ExportDataset()
{
    if (!dataSet_ || !dataSet_->Active())
        throw Exception(QStringLiteral("No hay un conjunto de datos abierto para exportar a Excel."));
    const std::vector<const db::TField*> fields = exportedFields(*dataSet_, ExportFields);

    // A file made here for the workbook goes again if the export fails; a caller's file stays as it was.
    FileGuard freshTarget(FileName.isEmpty() ? createFreshTarget() : QString());
    const QString target = FileName.isEmpty() ? freshTarget.Path() : QFileInfo(FileName).absoluteFilePath();
    FileGuard part(createPartFile(target));

    WorkbookWriter writer(*this, fields, part.Path());
    writer.Write(*dataSet_);
    writer.Close();
    takePermissions(part.Path(), target);
    replaceFile(part.Path(), target);
    part.Keep();
    freshTarget.Keep();
    exportedFile_ = target;

    if (!Opener || !Opener(target))
        throw Exception(
            QStringLiteral("El libro de Excel quedó guardado en \"%1\", pero no se pudo abrir con "
                           "la hoja de cálculo del escritorio.")
                .arg(QDir::toNativeSeparators(target)));
}

} // namespace suite
