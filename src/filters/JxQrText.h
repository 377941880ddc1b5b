#pragma once
// The plain-text writer: each page a sequence of lines of character cells the size of "W" in the
// report's font (columns narrowed by the horizontal scale), every line first blanks to the page's
// width with the texts written over it; line spacing, a line of minus signs and a form feed after
// each page, and one file for the whole report or one file per page are settings. Lines end with
// CR LF; characters are single Windows-1252 bytes.

#include "filters/JxQrGrid.h"

#include <vector>

class TJxQRTextFilter : public TJxQRGridFilter
{
public:
    explicit TJxQRTextFilter(const QString& fileName);
    ~TJxQRTextFilter() override;

    QString GetExtension() const override { return QStringLiteral("txt"); }
    QString GetFilterName() const override;
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void EndPage() override;
    void DoBeginPage() override;
    double ConvertX(double X) override;
    double ConvertY(double Y) override;
    void BeginDocument() override;
    void WriteTextItem(const TJxQrTextRec& Rec) override;
    void EndDocument() override;

    // Line with Text written at Column (counted from 1): over the characters there, after the end
    // when the column lies beyond it, in front of the first character for a column of 0 or less.
    static QString OverwriteAt(const QString& Line, const QString& Text, int Column);
    // The blank lines of each line spacing (lsActual: -1, never read).
    static int BlankLinesBySpacing(TTextLineSpacing Spacing);

    double CharWidth() const { return FCharWidth; }
    double CharHeight() const { return FCharHeight; }
    double PageColumns() const { return PageWidth; }
    double PageRows() const { return PageHeight; }

protected:
    bool ExportsRichText() const override;

private:
    void AppendBlankLines(int Count);
    void PutText(int Row, int Column, const QString& Text);
    void WritePage();
    QString PageText() const;
    void SavePageFile(const QString& FileName, const QString& Text) const;

    double FCharWidth = 1;
    double FCharHeight = 1;
    QStringList FPageLines;
    QList<TJxQrTextRec> FTextItems;
    std::vector<int> rowEnds_; // per line of the page: the last column a text takes, 0 for none
    bool singleFile_ = true;   // as the settings were when the document began
    QString pageFileName_;     // of the current page, one file per page
};
