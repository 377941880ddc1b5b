#pragma once
// The export-filter interface of the report engine, its registry, and the engine's own text, CSV and
// HTML filters with the components that offer them.
//
// A save makes one filter object with the target file name and drives it during a generation:
// Start(PaperWidth, PaperHeight, Font), then for each page NewPage, any number of TextOut and
// EndPage, then Finish. Positions and sizes are tenths of a millimetre from the paper's top-left
// corner; TextOut's X is the text's left end, right end or centre by its alignment, Y its top.

#include "platform/report/Graphics.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QRectF;
class TCustomQuickRep;
class TQRCustomBand;
class TQRPrinter;
class TQRPrintable;
class TQRExportFilter;
class TQRShape;

// A filter class as the registry keeps it: one object per class, compared by address.
struct TQRExportFilterClass {
    const char* ClassName;
    std::function<std::unique_ptr<TQRExportFilter>(const QString& fileName)> Create;
};

// The class object of a filter class T (constructible from a file name).
template <class T> const TQRExportFilterClass* FilterClass()
{
    static const TQRExportFilterClass cls{typeid(T).name(), [](const QString& fileName) {
                                              return std::unique_ptr<TQRExportFilter>(new T(fileName));
                                          }};
    return &cls;
}

class TQRExportFilter
{
public:
    explicit TQRExportFilter(const QString& fileName);
    virtual ~TQRExportFilter();
    TQRExportFilter(const TQRExportFilter&) = delete;
    TQRExportFilter& operator=(const TQRExportFilter&) = delete;

    virtual QString GetDescription() const;
    virtual QString GetExtension() const;
    virtual QString GetFilterName() const;
    virtual QString GetVendorName() const;
    // Whether the filter takes its output as a stream rather than a file; ours never do.
    virtual bool GetStreaming() const { return false; }
    virtual void Start(int PaperWidth, int PaperHeight, const TFont& Font);
    virtual void EndPage();
    virtual void Finish();
    virtual void NewPage();
    virtual void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                         const QString& Text);
    // A text the preview cuts at Clip (tenths of a millimetre; an empty box cuts nothing). Filters
    // that do not cut take it as a TextOut.
    virtual void ClippedTextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                                const QString& Text, const QRectF& Clip);
    // A band's painting begins and ends: its background lies under what its controls print between
    // the two calls.
    virtual void BeginBand(TQRCustomBand& Band);
    virtual void EndBand(TQRCustomBand& Band);
    // A shape control printed at the band's offsets; ByFlag as for the other control paths.
    virtual void ExportShape(TQRShape& Shape, int OfsX, int OfsY, bool ByFlag);
    // The coloured box a text control paints under its text (Box in tenths of a millimetre), before
    // its texts.
    virtual void ExportBackground(TQRPrintable& Control, const QRectF& Box);

    // The target file name given at creation.
    const QString& FileName() const { return fileName_; }
    // The printer object of the generation that drives the filter, and the exported report; null
    // when the filter is driven without one.
    TQRPrinter* QRPrinter() const { return printer_; }
    TCustomQuickRep* Report() const { return report_; }
    // Set by the engine before Start.
    void Attach(TCustomQuickRep* report, TQRPrinter* printer);

private:
    QString fileName_;
    TCustomQuickRep* report_ = nullptr;
    TQRPrinter* printer_ = nullptr;
};

// The classes the preview's save offers, in the order they were added. Adding a class that is there
// and removing one that is not change nothing.
class TQRExportFilterLibrary
{
public:
    void AddFilter(const TQRExportFilterClass* filterClass);
    void RemoveFilter(const TQRExportFilterClass* filterClass);
    bool Contains(const TQRExportFilterClass* filterClass) const;
    const QList<const TQRExportFilterClass*>& Filters() const { return filters_; }

    struct Entry {
        const TQRExportFilterClass* Class;
        QString Name;
        QString Extension;
    };
    // The entries with their names and extensions, as the save dialog shows them.
    QList<Entry> Entries() const;

    // Observer of every change that takes place (true for an addition), for the hosts that follow
    // the registry.
    std::function<void(bool added, const TQRExportFilterClass* filterClass)> OnChange;

private:
    QList<const TQRExportFilterClass*> filters_;
};

// The one registry of the program.
TQRExportFilterLibrary& QRExportFilterLibrary();

// The engine's own filters. Each writes through a temporary file that replaces the target at
// Finish, so a save that fails leaves no half-written file; a file that cannot be written raises
// Exception.

// Text laid out in character cells of a tenth of an inch by a sixth of an inch; pages separated by a
// form feed; ANSI bytes, CR LF.
class TQRAsciiExportFilter : public TQRExportFilter
{
public:
    using TQRExportFilter::TQRExportFilter;
    QString GetExtension() const override { return QStringLiteral("txt"); }
    QString GetFilterName() const override { return QStringLiteral("ASCII Text File"); }
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void NewPage() override;
    void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                 const QString& Text) override;
    void EndPage() override;
    void Finish() override;

    static constexpr double CellWidth = 25.4; // tenths of a millimetre
    static constexpr double CellHeight = 254.0 / 6;

private:
    QStringList page_;
    QByteArray output_;
    int columns_ = 0;
    bool firstPage_ = true;
};

// One line per band printed (texts of the band in left-to-right order) joined by the separator;
// fields holding the separator, quotes or line breaks are quoted. ANSI bytes, CR LF.
class TQRCommaSeparatedFilter : public TQRExportFilter
{
public:
    using TQRExportFilter::TQRExportFilter;
    QString GetExtension() const override { return QStringLiteral("csv"); }
    QString GetFilterName() const override { return QStringLiteral("Comma Separated Values"); }
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                 const QString& Text) override;
    void EndPage() override;
    void Finish() override;

    QChar Separator() const { return separator_; }
    void SetSeparator(QChar separator) { separator_ = separator; }

private:
    void flushLine();
    struct Field {
        double x;
        QString text;
    };
    QChar separator_ = u',';
    std::vector<Field> line_;
    const void* lineKey_ = nullptr;
    double lineY_ = -1;
    QByteArray output_;
};

// One HTML file: each page a block of the paper's size, each text absolutely positioned in pixels
// at 96 per inch, with its font.
class TQRHTMLDocumentFilter : public TQRExportFilter
{
public:
    using TQRExportFilter::TQRExportFilter;
    QString GetExtension() const override { return QStringLiteral("html"); }
    QString GetFilterName() const override { return QStringLiteral("HTML File"); }
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void NewPage() override;
    void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                 const QString& Text) override;
    void EndPage() override;
    void Finish() override;

private:
    QString html_;
    double width_ = 0; // pixels
    double height_ = 0;
    int pages_ = 0;
};

// Text escaped for HTML content and attribute values.
QString HtmlEscape(const QString& text);

// The components a form carries to offer the engine's own filters: while one of a kind exists its
// class is registered.
class TQRTextFilter : public QObject
{
    Q_OBJECT
public:
    explicit TQRTextFilter(QObject* owner = nullptr);
    ~TQRTextFilter() override;
};

class TQRCSVFilter : public QObject
{
    Q_OBJECT
public:
    explicit TQRCSVFilter(QObject* owner = nullptr);
    ~TQRCSVFilter() override;
    // The separator of the CSV files saved while this component is the newest of its kind.
    QChar Separator() const { return separator_; }
    void SetSeparator(QChar separator);

private:
    QChar separator_ = u',';
};

class TQRHTMLFilter : public QObject
{
    Q_OBJECT
public:
    explicit TQRHTMLFilter(QObject* owner = nullptr);
    ~TQRHTMLFilter() override;
};

// The CSV class as registered: its objects take the separator of the components.
class TQRRegisteredCSVFilter : public TQRCommaSeparatedFilter
{
public:
    explicit TQRRegisteredCSVFilter(const QString& fileName);
};
