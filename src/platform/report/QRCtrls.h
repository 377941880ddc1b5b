#pragma once
// The printable controls of the report engine: label, data-field text, expression, system data,
// memo, shape, picture, data-field picture and rich text.

#include "platform/report/QuickRpt.h"

#include <QStringList>

#include <memory>

namespace qr
{
class Expression;
class RichLayout;
} // namespace qr

// The text controls: one or more lines, aligned, clipped to the control unless it sizes itself;
// with AutoStretch the band grows to show every line, and lines that do not fit on the page go on
// with the next one.
class TQRCustomLabel : public TQRPrintable
{
    Q_OBJECT
    Q_PROPERTY(int Alignment READ AlignmentValue WRITE SetAlignmentValue)
public:
    explicit TQRCustomLabel(TQRBasePanel* parent = nullptr);
    ~TQRCustomLabel() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
    int AlignmentValue() const { return alignment_; }
    void SetAlignmentValue(int value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap) { wordWrap_ = wrap; }
    bool AutoStretch() const { return autoStretch_; }
    void SetAutoStretch(bool stretch) { autoStretch_ = stretch; }

    void Print(int OfsX, int OfsY) override;
    double StretchHeight() override;

    // The text the control prints for the current record and page.
    virtual QString Content() = 0;

private:
    QStringList lines(); // the lines of the content, wrapped to the width
    double lineHeight() const;

    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    bool autoStretch_ = false;
    int firstLine_ = 0; // of a content printed in parts
    QStringList lines_; // measured by StretchHeight for the Print that follows, and kept while
                        // the content goes on over pages
    bool pending_ = false;
};

class TQRLabel : public TQRCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TQRLabel(TQRBasePanel* parent = nullptr);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    QString Content() override { return caption_; }

private:
    QString caption_;
};

// The value of a field of a data set, as text (through the mask for numbers and dates).
class TQRDBText : public TQRCustomLabel
{
    Q_OBJECT
public:
    explicit TQRDBText(TQRBasePanel* parent = nullptr);
    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* dataSet) { dataSet_ = dataSet; }
    const QString& DataField() const { return dataField_; }
    void SetDataField(const QString& field) { dataField_ = field; }
    const QString& Mask() const { return mask_; }
    void SetMask(const QString& mask) { mask_ = mask; }
    // The bound field; null without a data set or field name. EQRError when the data set lacks it.
    db::TField* Field() const;
    QString Content() override;

private:
    db::TDataSet* dataSet_ = nullptr;
    QString dataField_;
    QString mask_;
};

// The value of an expression. Aggregates add up the records of the master (the report, or a
// sub-detail); with ResetAfterPrint they start again after each print (group totals).
class TQRExpr : public TQRCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TQRExpr(TQRBasePanel* parent = nullptr);
    ~TQRExpr() override;
    const QString& Expression() const { return expression_.Text(); }
    void SetExpression(const QString& expression) { expression_.SetText(expression); }
    const QString& Mask() const { return mask_; }
    void SetMask(const QString& mask) { mask_ = mask; }
    bool ResetAfterPrint() const { return resetAfterPrint_; }
    void SetResetAfterPrint(bool reset) { resetAfterPrint_ = reset; }
    TQRSubDetail* Master() const { return master_; }
    void SetMaster(TQRSubDetail* master) { master_ = master; }

    qr::Expression& Compiled() { return expression_.Compiled(); }
    QVariant Value();
    QString Content() override;
    void Print(int OfsX, int OfsY) override;

private:
    TQRLazyExpression expression_;
    QString mask_;
    bool resetAfterPrint_ = false;
    QPointer<TQRSubDetail> master_;
};

enum TQRSysDataType {
    qrsTime = 0,
    qrsDate = 1,
    qrsDateTime = 2,
    qrsPageNumber = 3,
    qrsReportTitle = 4,
    qrsDetailCount = 5,
    qrsDetailNo = 6,
};

// A value of the generation: the time or date it started, the page number, the report title, the
// number of records and the number of the current one. Text goes in front of it.
class TQRSysData : public TQRCustomLabel
{
    Q_OBJECT
public:
    explicit TQRSysData(TQRBasePanel* parent = nullptr);
    TQRSysDataType Data() const { return data_; }
    void SetData(TQRSysDataType data) { data_ = data; }
    const QString& Text() const { return text_; }
    void SetText(const QString& text) { text_ = text; }
    QString Content() override;

private:
    TQRSysDataType data_ = qrsTime;
    QString text_;
};

class TQRMemo : public TQRCustomLabel
{
    Q_OBJECT
public:
    explicit TQRMemo(TQRBasePanel* parent = nullptr);
    const QStringList& Lines() const { return lines_; }
    void SetLines(const QStringList& lines) { lines_ = lines; }
    QString Content() override { return lines_.join(u'\n'); }

private:
    QStringList lines_;
};

enum TQRShapeType {
    qrsRectangle = 0,
    qrsCircle = 1,
    qrsVertLine = 2,
    qrsHorLine = 3,
    qrsTopAndBottom = 4,
    qrsRightAndLeft = 5,
};

class TQRShape : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRShape(TQRBasePanel* parent = nullptr);
    TQRShapeType Shape() const { return shape_; }
    void SetShape(TQRShapeType shape) { shape_ = shape; }
    TBrush& Brush() { return brush_; }
    const TBrush& Brush() const { return brush_; }
    TPen& Pen() { return pen_; }
    const TPen& Pen() const { return pen_; }
    void Print(int OfsX, int OfsY) override;

private:
    TQRShapeType shape_ = qrsRectangle;
    TBrush brush_;
    TPen pen_;
};

// Draws a picture into a box: stretched over it, or at its own size at the top left or centred,
// clipped to the box.
void PaintPicture(qr::PagePicture& page, const QImage& image, const QRectF& box, bool stretch, bool center);

class TQRImage : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRImage(TQRBasePanel* parent = nullptr);
    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch) { stretch_ = stretch; }
    bool Center() const { return center_; }
    void SetCenter(bool center) { center_ = center; }
    // Makes the control the picture's size (pixels at 96 per inch).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    void Print(int OfsX, int OfsY) override;

private:
    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool autoSize_ = false;
};

// The picture held in a blob field of the current record.
class TQRDBImage : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRDBImage(TQRBasePanel* parent = nullptr);
    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* dataSet) { dataSet_ = dataSet; }
    const QString& DataField() const { return dataField_; }
    void SetDataField(const QString& field) { dataField_ = field; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch) { stretch_ = stretch; }
    bool Center() const { return center_; }
    void SetCenter(bool center) { center_ = center; }
    db::TField* Field() const;
    // The picture of the current record; empty for a null field or bytes that are no picture.
    QImage CurrentImage() const;
    void Print(int OfsX, int OfsY) override;

private:
    db::TDataSet* dataSet_ = nullptr;
    QString dataField_;
    bool stretch_ = true;
    bool center_ = false;
};

// Rich text: RTF (a text beginning with "{\rtf"), or plain text in the control's font. Laid out
// to the control's width; with AutoStretch the band grows, and lines left over go on the next page.
class TQRCustomRichText : public TQRPrintable
{
    Q_OBJECT
    Q_PROPERTY(int Alignment READ AlignmentValue WRITE SetAlignmentValue)
public:
    explicit TQRCustomRichText(TQRBasePanel* parent = nullptr);
    ~TQRCustomRichText() override;
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
    int AlignmentValue() const { return alignment_; }
    void SetAlignmentValue(int value);
    bool AutoStretch() const { return autoStretch_; }
    void SetAutoStretch(bool stretch) { autoStretch_ = stretch; }

    virtual QString RichContent() = 0;
    void Print(int OfsX, int OfsY) override;
    double StretchHeight() override;

private:
    qr::RichLayout& layout();
    TAlignment alignment_ = taLeftJustify;
    bool autoStretch_ = false;
    int firstLine_ = 0;
    std::unique_ptr<qr::RichLayout> layout_;
};

class TQRRichText : public TQRCustomRichText
{
    Q_OBJECT
public:
    explicit TQRRichText(TQRBasePanel* parent = nullptr) : TQRCustomRichText(parent) {}
    const QString& Lines() const { return text_; }
    void SetLines(const QString& text) { text_ = text; }
    QString RichContent() override { return text_; }

private:
    QString text_;
};

class TQRDBRichText : public TQRCustomRichText
{
    Q_OBJECT
public:
    explicit TQRDBRichText(TQRBasePanel* parent = nullptr) : TQRCustomRichText(parent) {}
    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* dataSet) { dataSet_ = dataSet; }
    const QString& DataField() const { return dataField_; }
    void SetDataField(const QString& field) { dataField_ = field; }
    QString RichContent() override;

private:
    db::TDataSet* dataSet_ = nullptr;
    QString dataField_;
};
