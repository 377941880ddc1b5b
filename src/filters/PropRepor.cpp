/*
 * Builds a tabbed dialog that shows export-filter settings and writes edits straight back to them;
 * there is no OK or Cancel step. Each build method reads the current values through filters_ and
 * hands a small writer function to a PageLayout helper, which creates the control, connects it and
 * places it in the grid. Writers run inside Write, so a failure reaches the application's handler
 * instead of leaving a Qt signal. Controls that depend on other settings are found again by object
 * name, so those names are part of the logic and the pages must be built before the update methods
 * run.
 */
#include "filters/PropRepor.h"

#include "filters/JxQrFilters.h"
#include "platform/vcl/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <span>

// The dialog constructed last, or null; the constructor sets it and the destructor clears it.
TfrmProperties* frmProperties = nullptr;

namespace
{

// An entry of a choice list: its text and the ordinal of the value it stands for.
struct Choice {
    // Display text only. What is stored and looked up is the ordinal, so an entry can be reworded
    // or moved without changing what a choice writes.
    const char* text;
    int ordinal;
};

// Offered on the HTML page only; the PDF page has its own shorter list.
const Choice ImageFormats[] = {{"GIF", ifGIF}, {"JPEG", ifJPG}, {"BMP", ifBMP}};
// The PDF writer takes pictures as JPEG or as raw rows only.
const Choice PdfImageFormats[] = {{"JPEG", ifJPG}, {"BMP", ifBMP}};
const Choice NavigatorTypes[] = {{"FixedToScreen", ntFixedToScreen}, {"FixedToPage", ntFixedToPage}};
const Choice LineSpacings[] = {{"Actual", lsActual},         {"NoBlank", lsNoBlank},
                               {"OneBlank", lsOneBlank},     {"TwoBlank", lsTwoBlank},
                               {"ThreeBlank", lsThreeBlank}, {"FourBlank", lsFourBlank},
                               {"FiveBlank", lsFiveBlank}};
// Shared by the PDF, HTML, GIF, JPEG and BMP pages, so an entry added here is offered on all five.
const Choice PixelFormats[] = {{"Device", pfDevice}, {"1bit", pf1bit},   {"4bit", pf4bit},
                               {"8bit", pf8bit},     {"15bit", pf15bit}, {"16bit", pf16bit},
                               {"24bit", pf24bit},   {"32bit", pf32bit}, {"Custom", pfCustom}};
const Choice RichTextEncodings[] = {{"Image", rtImage}, {"Plain Text", rtPlainText}};

// Ties a check box's object name to the filter kind it switches; the order of the table below is
// the order of the boxes on screen.
struct KindBox {
    const char* name;
    TJxQRFilterKind kind;
};

// No box for RTF: the designer window withdraws it and this dialog cannot offer it again.
const KindBox KindBoxes[] = {{"chbHTML", fkHTML}, {"chbPDF", fkPDF}, {"chbExcel", fkExcel},
                             {"chbText", fkText}, {"chbGIF", fkGIF}, {"chbJPEG", fkJPEG},
                             {"chbBMP", fkBMP},   {"chbEMF", fkEMF}, {"chbWMF", fkWMF}};

// Indexed directly by the kind's ordinal, so it must follow the order of TJxQRFilterKind without
// gaps. The RTF entry has to stay although no box shows it: without it fkExcel would pick up the
// caption "fkText".
const char* const KindNames[] = {"fkHTML", "fkPDF",  "fkRTF", "fkExcel", "fkText",
                                 "fkGIF",  "fkJPEG", "fkBMP", "fkEMF",   "fkWMF"};

// Throws on an empty text as well as on "12.5" or "abc", so a caller never mistakes a failed
// conversion for the 0 that toInt returns with it.
int StrictInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// In the locale's notation.
double StrictScale(const QString& text)
{
    // The finite check is separate because a conversion can succeed and still give an infinity or
    // NaN, which must not reach a range check or a setting.
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// The counterpart of StrictScale: it formats in the same locale, so that the text put in the box
// can be read back. A whole number keeps one decimal and others get up to 15 significant digits:
// with a decimal point, 2 gives "2.0" and 1.25 gives "1.25".
QString ScaleText(double value)
{
    return value == std::floor(value) ? QLocale().toString(value, 'f', 1)
                                      : QLocale().toString(value, 'g', 15);
}

// A JPEG-quality box's text; anything but a whole number stands for the best quality.
int QualityOf(const QString& text)
{
    // The success flag decides, not the value, since toInt gives 0 on failure. An emptied box
    // therefore yields MaxJPEGQuality, while "0" yields 0 and is left to the caller's range check.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : MaxJPEGQuality;
}

// Converts a number box's text strictly (EConvertError when it is not a number) and writes it when it
// is in its range; otherwise the refusal that names the field and the range.
using NumberWriter = std::function<QString(const QString& text)>;

// The writer has three outcomes: it throws when the text is no integer, returns a message when the
// number is out of range, or calls set and returns an empty string. Number relies on empty meaning
// "nothing to refuse", and set is reached only by a value in range.
NumberWriter ImageDPIWriter(std::function<void(int)> set)
{
    return [set = std::move(set)](const QString& text) {
        const int dpi = StrictInteger(text);
        if (!ImageDPIInRange(dpi)) return ImageDPIOutOfRange(dpi);
        set(dpi);
        return QString();
    };
}

// Writes a setting; a failure (a text that does not convert) goes to the application's handler and
// leaves the setting as it was.
void Write(const std::function<void()>& write)
{
    vcl::Guarded(write);
}

// The caption label of a control: the label whose buddy it is.
QLabel* CaptionOf(QWidget* control)
{
    // Searches from the control's parent, which is where PageLayout creates the label, so it works
    // for controls inside a group box too. A check box has no label of its own and gives null.
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>())
        if (label->buddy() == control) return label;
    return nullptr;
}

// Greys a control and its label together. The control must exist: only the caption is allowed to
// be missing, as it is for check boxes.
void EnableWithCaption(QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
    if (QLabel* caption = CaptionOf(control)) caption->setEnabled(enabled);
}

// Lays out a page's controls in two columns; each item is a caption with its control, or a check box.
class PageLayout
{
public:
    // A PageLayout is needed only while a page is being built. The grid and the controls belong to
    // the host widget, and no signal handler keeps a pointer to the layout object, so it may go
    // out of scope as soon as the page is done.
    explicit PageLayout(QWidget* host) : host_(host), grid_(new QGridLayout(host))
    {
        grid_->setContentsMargins(6, 6, 6, 6);
        grid_->setHorizontalSpacing(6);
        grid_->setVerticalSpacing(4);
        // An item takes two grid columns, label then control, so the controls of the two halves
        // sit in columns 1 and 3. Only those stretch; the labels keep their natural width.
        grid_->setColumnStretch(1, 1);
        grid_->setColumnStretch(3, 1);
    }

    QCheckBox* Check(const char* name, const char* caption, bool value, std::function<void(bool)> write)
    {
        auto* box = new QCheckBox(QString::fromLatin1(caption), host_);
        box->setObjectName(QLatin1String(name));
        box->setChecked(value);
        // Connected to clicked, which setChecked does not emit, so changing the box from code
        // never writes the setting. The writer is moved into the handler because it must live as
        // long as the box does.
        QObject::connect(box, &QCheckBox::clicked, box,
                         [write = std::move(write)](bool checked) { Write([&] { write(checked); }); });
        place(nullptr, box);
        return box;
    }

    // Free text with no checks: each change is written as it is typed, an empty text included. The
    // starting value goes in through the constructor, before the connection exists, so building
    // the page writes nothing.
    QLineEdit* Text(const char* name, const char* caption, const QString& value,
                    std::function<void(const QString&)> write)
    {
        auto* edit = new QLineEdit(value, host_);
        edit->setObjectName(QLatin1String(name));
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [write = std::move(write)](const QString& text) { Write([&] { write(text); }); });
        place(caption, edit);
        return edit;
    }

    QComboBox* Choose(const char* name, const char* caption, std::span<const Choice> choices, int value,
                      std::function<void(int)> write)
    {
        auto* list = new QComboBox(host_);
        list->setObjectName(QLatin1String(name));
        for (const Choice& choice : choices)
            list->addItem(QString::fromLatin1(choice.text), choice.ordinal);
        // The entry is found by its ordinal, not by its position. A value that the list doesn't
        // offer, such as ifGIF with PdfImageFormats, gives index -1: the box shows no choice and
        // the setting stays as it is until the user picks one.
        list->setCurrentIndex(list->findData(value));
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // the selection above writes nothing. The ordinal is read back from the item's data, which
        // keeps the write independent of the order of the entries.
        QObject::connect(list, &QComboBox::activated, list, [list, write = std::move(write)](int index) {
            if (index >= 0) Write([&] { write(list->itemData(index).toInt()); });
        });
        place(caption, list);
        return list;
    }

    // A strict number: every change that converts and lies in range is written at once, and a text
    // that does not convert is refused at once. A number out of range is only left unwritten while it
    // is typed ("1" on the way to "150" is no mistake); when the editing ends (Enter, or leaving the
    // box) it is refused with the field's range, and the value in force when the editing began is
    // written back, so that nothing typed on the way stays.
    QLineEdit* Number(const char* name, const char* caption, const QString& value, NumberWriter write,
                      std::function<QString()> inForce)
    {
        auto* edit = new QLineEdit(value, host_);
        edit->setObjectName(QLatin1String(name));
        // Takes a copy of write, because the second handler below moves the original away; the two
        // connections must stay in this order. The refusal that write may return is dropped here
        // on purpose, as the number may be only half typed.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [write](const QString& text) { Write([&] { write(text); }); });
        // The text to go back to on a refusal. It is shared with the handler, which renews it
        // after each editing from the setting itself and not from the box, so a text that was
        // never accepted can't become the next fallback.
        auto began = std::make_shared<QString>(value);
        QObject::connect(edit, &QLineEdit::editingFinished, edit,
                         [edit, began, write = std::move(write), inForce = std::move(inForce)] {
                             QString refusal;
                             try {
                                 // Writes once more at the end of the editing. For a number in
                                 // range this repeats the last write; its purpose is the returned
                                 // refusal, which the typing handler ignored.
                                 refusal = write(edit->text());
                             } catch (const EConvertError&) {
                                 // Refused as it was typed; the setting keeps what it holds.
                             }
                             // Putting the old text back emits textChanged, and the handler above
                             // then writes the old value to the setting. That undoes a number in
                             // range that was stored on the way to the refused one.
                             if (!refusal.isEmpty()) {
                                 // Before the message: a message box taking the focus ends the
                                 // editing again, and then finds nothing to refuse.
                                 edit->setText(*began);
                                 vcl::HandleFailure(Exception(refusal));
                             }
                             *began = inForce();
                         });
        place(caption, edit);
        return edit;
    }

    // The box with its up-down arrows, which hold it to the quality's range.
    QSpinBox* Quality(const char* name, const char* caption, int value, std::function<void(int)> write)
    {
        auto* box = new QSpinBox(host_);
        box->setObjectName(QLatin1String(name));
        // The range must come before the value: a QSpinBox starts with 0 to 99 and would cut a
        // higher quality down to 99.
        box->setRange(MinJPEGQuality, MaxJPEGQuality);
        box->setValue(value);
        // The editor's own text, so that an emptied box is written too; a whole number out of range
        // is not written, and leaving the box puts its last whole number back, which is written again.
        QObject::connect(box->findChild<QLineEdit*>(), &QLineEdit::textChanged, box,
                         [write = std::move(write)](const QString& text) {
                             // The range is tested again here because the editor's text can change
                             // without passing through the spin box's own limits. Only a text that
                             // is no whole number falls back to the best quality; a number out of
                             // range is ignored.
                             const int quality = QualityOf(text);
                             if (quality < MinJPEGQuality || quality > MaxJPEGQuality) return;
                             Write([&] { write(quality); });
                         });
        place(caption, box);
        return box;
    }

    // A group box across both columns, laid out like a page.
    QGroupBox* Group(const char* name, const char* caption)
    {
        // A half-filled row is closed first, since the group spans all four grid columns and would
        // otherwise overlap the item already there. The second newRow leaves the next item
        // starting at the left below the group.
        if (column_ != 0) newRow();
        auto* group = new QGroupBox(QString::fromLatin1(caption), host_);
        group->setObjectName(QLatin1String(name));
        grid_->addWidget(group, row_, 0, 1, 4);
        newRow();
        return group;
    }

    // The stretch goes one row below row_, because row_ itself may still hold an item. The Excel
    // page shows it: three items fill row 0 and half of row 1, row_ is 1, and row 2 takes the
    // spare height, which keeps the controls at the top.
    void Finish() { grid_->setRowStretch(row_ + 1, 1); }

private:
    void place(const char* caption, QWidget* control)
    {
        // No caption means a check box, which carries its own text and so covers both grid columns
        // of its half. Otherwise the label and the control take one each: the second item of a row
        // goes to columns 2 and 3.
        if (caption) {
            auto* label = new QLabel(QString::fromLatin1(caption), host_);
            // Built from the control's name, so the callers set that name before they call place.
            label->setObjectName(QStringLiteral("lb") + control->objectName());
            // The buddy is the only link by which CaptionOf finds this label later; without it the
            // label would stay enabled beside a disabled control.
            label->setBuddy(control);
            grid_->addWidget(label, row_, column_ * 2);
            grid_->addWidget(control, row_, column_ * 2 + 1);
        } else {
            grid_->addWidget(control, row_, column_ * 2, 1, 2);
        }
        if (++column_ == 2) newRow();
    }
    void newRow()
    {
        column_ = 0;
        ++row_;
    }

    QWidget* host_;
    QGridLayout* grid_;
    int row_ = 0;
    int column_ = 0;
};

// The title serves both as the tab's text and, after "ts", as the page's object name, so renaming
// a tab changes both: "PDF" gives "tsPDF".
QWidget* AddPage(QTabWidget* pages, const char* title)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("ts") + QLatin1String(title));
    pages->addTab(page, QString::fromLatin1(title));
    return page;
}

} // namespace

TfrmProperties::TfrmProperties(TJxQRFilters& filters, QWidget* owner)
    : TForm(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint),
      filters_(filters)
{
    // A second dialog takes the pointer over from the first.
    frmProperties = this;
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("JxQRFilters - Properties (listed partially)"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* kinds = new QGroupBox(QStringLiteral("VisibleFilters:"), this);
    kinds->setObjectName(QStringLiteral("gbVisibleFilters"));
    buildVisibleFilters(new QGridLayout(kinds));
    layout->addWidget(kinds);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages_, 1);
    // The order of these calls is the order of the tabs.
    buildPDF();
    buildHTML();
    buildExcel();
    buildText();
    buildPictures();
    pages_->setCurrentIndex(0);
    // These three set the starting state of the dependent controls. They look controls up by name
    // and use what they find without a null test, so they must stay after the pages are built.
    updateImageControls(QStringLiteral("PDF"));
    updateImageControls(QStringLiteral("HTML"));
    updateNavigatorControls();
    // The size is at least 411 by 350, and larger in either direction when the contents ask for
    // more.
    resize(sizeHint().expandedTo(QSize(411, 350)));
}

TfrmProperties::~TfrmProperties()
{
    // Clears the pointer only when it still names this dialog; a newer one that has taken it over
    // stays reachable.
    if (frmProperties == this) frmProperties = nullptr;
}

void TfrmProperties::buildVisibleFilters(QGridLayout* layout)
{
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setVerticalSpacing(2);
    int position = 0;
    // Read once to tick the boxes; writeVisibleFilter reads the set afresh on a click.
    const TJxQRVisibleFilters offered = filters_.VisibleFilters();
    for (const KindBox& row : KindBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(KindNames[row.kind]), this);
        box->setObjectName(QLatin1String(row.name));
        box->setProperty("Tag", static_cast<int>(row.kind));
        box->setChecked(offered.Contains(row.kind));
        connect(box, &QCheckBox::clicked, this,
                [this, kind = row.kind](bool checked) { writeVisibleFilter(kind, checked); });
        // Five boxes to a row: fkGIF at position 4 ends row 0, and fkJPEG at position 5 starts row
        // 1.
        layout->addWidget(box, position / 5, position % 5);
        ++position;
    }
}

// The set is replaced as a whole, so the new one is derived from the set in force at the click.
// Using the one read while building would drop what other boxes have changed since.
void TfrmProperties::writeVisibleFilter(TJxQRFilterKind kind, bool offered)
{
    const TJxQRVisibleFilters current = filters_.VisibleFilters();
    filters_.SetVisibleFilters(offered ? current.With(kind) : current.Without(kind));
}

void TfrmProperties::buildPDF()
{
    // This reference only supplies the starting values. The handlers outlive this method, so they
    // capture the dialog and go through filters_ again.
    TJxQRPDFSettings& pdf = filters_.PDF();
    PageLayout page(AddPage(pages_, "PDF"));
    // The setting is written before the update, because updateImageControls reads it back rather
    // than taking the new state. If the setter throws, the update is skipped and the controls keep
    // matching the old setting.
    page.Check("chbPDF_Images", "Export Images", pdf.ExportImages(), [this](bool on) {
        filters_.PDF().SetExportImages(on);
        updateImageControls(QStringLiteral("PDF"));
    });
    page.Check("chkPDF_ExportRichText", "Export RichText", pdf.ExportRichText(),
               [this](bool on) { filters_.PDF().SetExportRichText(on); });
    // The format decides whether the JPEG quality applies, so this handler also refreshes the
    // dependent controls.
    page.Choose("cbPDF_ExFormat", "Export Image Format", PdfImageFormats, pdf.ExportImageFormat(),
                [this](int format) {
                    filters_.PDF().SetExportImageFormat(TJxImageFormat(format));
                    updateImageControls(QStringLiteral("PDF"));
                });
    page.Choose("cbPDF_RichTextEncodingType", "RichText Encoding Type", RichTextEncodings,
                pdf.RichTextEncodingType(),
                [this](int type) { filters_.PDF().SetRichTextEncodingType(TJxRichTextEncodingType(type)); });
    page.Quality("sePDF_JPEGQual", "JPEG Quality", pdf.JPEGQuality(),
                 [this](int quality) { filters_.PDF().SetJPEGQuality(quality); });
    // Number takes three parts: the starting text, a writer that checks the range, and a reader of
    // the stored value that supplies the text to restore after a refusal.
    page.Number("edPDF_ImageDPI", "Image DPI", QString::number(pdf.ImageDPI()),
                ImageDPIWriter([this](int dpi) { filters_.PDF().SetImageDPI(dpi); }),
                [this] { return QString::number(filters_.PDF().ImageDPI()); });
    page.Choose("cbPDF_ImagePixelFormat", "Image Pixel Format", PixelFormats, pdf.ImagePixelFormat(),
                [this](int format) { filters_.PDF().SetImagePixelFormat(TPixelFormat(format)); });
    // The writer makes PDF 1.3 with uncompressed content streams whatever this says.
    QCheckBox* compress = page.Check("chbPDF_Compress", "Compressed", pdf.Compressed(),
                                     [this](bool on) { filters_.PDF().SetCompressed(on); });
    compress->setEnabled(false);
    compress->setToolTip(QStringLiteral("Content streams are always written uncompressed"));
    page.Text("edPDF_Title", "Title", pdf.Title(),
              [this](const QString& text) { filters_.PDF().SetTitle(text); });
    page.Text("edPDF_Subject", "Subject", pdf.Subject(),
              [this](const QString& text) { filters_.PDF().SetSubject(text); });
    page.Text("edPDF_Keywords", "Keywords", pdf.Keywords(),
              [this](const QString& text) { filters_.PDF().SetKeywords(text); });
    page.Finish();
}

void TfrmProperties::buildHTML()
{
    TJxQRHTMLSettings& html = filters_.HTML();
    PageLayout page(AddPage(pages_, "HTML"));
    page.Check("chbHTML_Images", "Export Images", html.ExportImages(), [this](bool on) {
        filters_.HTML().SetExportImages(on);
        updateImageControls(QStringLiteral("HTML"));
    });
    page.Check("chkHTML_ExportRichText", "Export RichText", html.ExportRichText(),
               [this](bool on) { filters_.HTML().SetExportRichText(on); });
    page.Choose("cbHTML_ExFormat", "Export Image Format", ImageFormats, html.ExportImageFormat(),
                [this](int format) {
                    filters_.HTML().SetExportImageFormat(TJxImageFormat(format));
                    updateImageControls(QStringLiteral("HTML"));
                });
    page.Choose("cbHTML_RichTextEncodingType", "RichText Encoding Type", RichTextEncodings,
                html.RichTextEncodingType(), [this](int type) {
                    filters_.HTML().SetRichTextEncodingType(TJxRichTextEncodingType(type));
                });
    page.Quality("seHTML_JPEGQual", "JPEG Quality", html.JPEGQuality(),
                 [this](int quality) { filters_.HTML().SetJPEGQuality(quality); });
    page.Number("edHTML_ImageDPI", "Image DPI", QString::number(html.ImageDPI()),
                ImageDPIWriter([this](int dpi) { filters_.HTML().SetImageDPI(dpi); }),
                [this] { return QString::number(filters_.HTML().ImageDPI()); });
    page.Text("edHTML_ImgDir", "Image Folder", html.ImageDir(),
              [this](const QString& text) { filters_.HTML().SetImageDir(text); });
    page.Choose("cbHTML_ImagePixelFormat", "Image Pixel Format", PixelFormats, html.ImagePixelFormat(),
                [this](int format) { filters_.HTML().SetImagePixelFormat(TPixelFormat(format)); });

    // The group box gets a layout of its own, with rows and columns counted from 0 again. The
    // eight items above fill rows 0 to 3, so the group takes row 4 and the page goes on in row 5.
    // The controls inside are still found by name, since findChild searches nested widgets.
    PageLayout navigator(page.Group("gbHTML_Navigator", "Navigator options:"));
    navigator.Check("chbHTML_ShowNavigator", "Show Navigator", html.ShowNavigator(),
                    [this](bool on) { filters_.HTML().SetShowNavigator(on); });
    navigator.Check("chbHTML_WebDings", "GraphicNavUseWebdings", html.GraphicNavUseWebdings(),
                    [this](bool on) { filters_.HTML().SetGraphicNavUseWebdings(on); });
    navigator.Choose("cbNavigatorType", "Navigator Type", NavigatorTypes, html.NavigatorType(),
                     [this](int type) { filters_.HTML().SetNavigatorType(TJxQRNavigatorType(type)); });

    // Affects the three navigator controls in the group and also the page-end box that follows,
    // which lies outside it.
    page.Check("chbHTML_Single", "Single File", html.SingleFile(), [this](bool on) {
        filters_.HTML().SetSingleFile(on);
        updateNavigatorControls();
    });
    page.Check("chkPageEndLines", "Page End Lines", html.PageEndLines(),
               [this](bool on) { filters_.HTML().SetPageEndLines(on); });
    page.Check("chbHTML_Optimize", "Optimize For Internet Explorer", html.OptimizeForIE(),
               [this](bool on) { filters_.HTML().SetOptimizeForIE(on); });
    page.Text("edHTML_Keywords", "Keywords", html.Keywords(),
              [this](const QString& text) { filters_.HTML().SetKeywords(text); });
    page.Text("edHTML_Title", "Title", html.Title(),
              [this](const QString& text) { filters_.HTML().SetTitle(text); });
    page.Text("edHTML_Subject", "Subject", html.Subject(),
              [this](const QString& text) { filters_.HTML().SetSubject(text); });
    page.Finish();
}

void TfrmProperties::buildExcel()
{
    TJxQRExcelSettings& excel = filters_.Excel();
    PageLayout page(AddPage(pages_, "Excel"));
    page.Check("chbExcel_SetCellAttrib", "SetCellAttributes", excel.SetCellAttributes(),
               [this](bool on) { filters_.Excel().SetSetCellAttributes(on); });
    page.Check("chkExcel_ExportRichText", "ExportRichText", excel.ExportRichText(),
               [this](bool on) { filters_.Excel().SetExportRichText(on); });
    page.Choose("cbExcel_LineSpc", "LineSpacing", LineSpacings, excel.LineSpacing(),
                [this](int spacing) { filters_.Excel().SetLineSpacing(TTextLineSpacing(spacing)); });
    page.Finish();
}

void TfrmProperties::buildText()
{
    TJxQRTextSettings& text = filters_.Text();
    PageLayout page(AddPage(pages_, "Text"));
    page.Check("chbText_PageBreaks", "Page Breaks", text.PageBreaks(),
               [this](bool on) { filters_.Text().SetPageBreaks(on); });
    page.Check("chbText_PageEndLines", "Page End Lines", text.PageEndLines(),
               [this](bool on) { filters_.Text().SetPageEndLines(on); });
    page.Check("chbText_SingleFile", "Single File", text.SingleFile(),
               [this](bool on) { filters_.Text().SetSingleFile(on); });
    page.Check("chkText_ExportRichText", "Export RichText", text.ExportRichText(),
               [this](bool on) { filters_.Text().SetExportRichText(on); });
    page.Choose("cbText_LineSpc", "LineSpacing", LineSpacings, text.LineSpacing(),
                [this](int spacing) { filters_.Text().SetLineSpacing(TTextLineSpacing(spacing)); });
    // Uses a writer of its own because the scale is a fractional number in the locale's notation.
    // It keeps the same contract as ImageDPIWriter: throw, return a refusal, or store and return
    // an empty string.
    page.Number(
        "seText_XScale", "XScaleFactor", ScaleText(text.XScaleFactor()),
        [this](const QString& value) {
            const double scale = StrictScale(value);
            if (!XScaleFactorInRange(scale)) return XScaleFactorOutOfRange(scale);
            filters_.Text().SetXScaleFactor(scale);
            return QString();
        },
        [this] { return ScaleText(filters_.Text().XScaleFactor()); });
    page.Finish();
}

// Each page is built in its own block, which lets the name page be used again and ends one layout
// before the next begins.
void TfrmProperties::buildPictures()
{
    {
        PageLayout page(AddPage(pages_, "GIF"));
        page.Check("chbGIF_Mono", "Monochrome", filters_.GIF().Monochrome(),
                   [this](bool on) { filters_.GIF().SetMonochrome(on); });
        page.Choose("cbGIF_Pix", "PixelFormat", PixelFormats, filters_.GIF().PixelFormat(),
                    [this](int format) { filters_.GIF().SetPixelFormat(TPixelFormat(format)); });
        page.Finish();
    }
    {
        TJxQRJPEGSettings& jpeg = filters_.JPEG();
        PageLayout page(AddPage(pages_, "JPEG"));
        page.Check("chbJPEG_Mono", "Monochrome", jpeg.Monochrome(),
                   [this](bool on) { filters_.JPEG().SetMonochrome(on); });
        page.Choose("cbJPEG_Pix", "PixelFormat", PixelFormats, jpeg.PixelFormat(),
                    [this](int format) { filters_.JPEG().SetPixelFormat(TPixelFormat(format)); });
        page.Check("chbJPEG_ProgEncode", "ProgressiveEncoding", jpeg.ProgressiveEncoding(),
                   [this](bool on) { filters_.JPEG().SetProgressiveEncoding(on); });
        page.Quality("seJPEG_Qual", "JPEGQuality", jpeg.Quality(),
                     [this](int quality) { filters_.JPEG().SetQuality(quality); });
        page.Finish();
    }
    {
        PageLayout page(AddPage(pages_, "BMP"));
        page.Check("chbBMP_Mono", "Monochrome", filters_.BMP().Monochrome(),
                   [this](bool on) { filters_.BMP().SetMonochrome(on); });
        page.Choose("cbBMP_Pix", "PixelFormat", PixelFormats, filters_.BMP().PixelFormat(),
                    [this](int format) { filters_.BMP().SetPixelFormat(TPixelFormat(format)); });
        page.Finish();
    }
    {
        PageLayout page(AddPage(pages_, "EMF"));
        page.Check("chbEMF_Fill", "FillUnusedArea", filters_.EMF().FillUnusedArea(),
                   [this](bool on) { filters_.EMF().SetFillUnusedArea(on); });
        page.Finish();
    }
    {
        PageLayout page(AddPage(pages_, "WMF"));
        page.Check("chbWMF_Fill", "FillUnusedArea", filters_.WMF().FillUnusedArea(),
                   [this](bool on) { filters_.WMF().SetFillUnusedArea(on); });
        page.Finish();
    }
}

// Only enables and disables; the values stay, so switching images off and on again loses nothing.
// With images on and JPEG chosen the quality box is enabled; with GIF or BMP it is greyed while
// format and DPI stay usable; with images off all of them are greyed.
void TfrmProperties::updateImageControls(const QString& tab)
{
    const bool html = tab == QLatin1String("HTML");
    // The cast gives both branches a common base type, without which the conditional would not
    // compile. The result is a reference to the live settings, not a copy.
    const TJxQRDocumentFilterSettings& settings =
        html ? static_cast<const TJxQRDocumentFilterSettings&>(filters_.HTML()) : filters_.PDF();
    const TJxImageFormat format =
        html ? filters_.HTML().ExportImageFormat() : filters_.PDF().ExportImageFormat();
    const bool images = settings.ExportImages();
    // Joins prefix, tab and suffix into an object name: "cb", "PDF" and "ExFormat" give
    // "cbPDF_ExFormat". The names given in buildPDF and buildHTML must keep this pattern, and tab
    // must be spelled exactly "PDF" or "HTML".
    auto named = [&](const char* prefix, const char* suffix) {
        return findChild<QWidget*>(QLatin1String(prefix) + tab + u'_' + QLatin1String(suffix));
    };
    EnableWithCaption(named("cb", "ExFormat"), images);
    EnableWithCaption(named("ed", "ImageDPI"), images);
    EnableWithCaption(named("se", "JPEGQual"), images && format == ifJPG);
    // The PDF page has no image folder box, so the lookup must not be made for it.
    if (html) EnableWithCaption(named("ed", "ImgDir"), images);
}

// The navigator options and the page-end lines can be edited only while the report is not written
// as a single file. Their values are kept while they are greyed. The names listed here must match
// those given in buildHTML.
void TfrmProperties::updateNavigatorControls()
{
    const bool navigator = !filters_.HTML().SingleFile();
    for (const char* name :
         {"chbHTML_ShowNavigator", "chbHTML_WebDings", "cbNavigatorType", "chkPageEndLines"})
        EnableWithCaption(findChild<QWidget*>(QLatin1String(name)), navigator);
}
