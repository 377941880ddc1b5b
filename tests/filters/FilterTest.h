#pragma once
// What the writers' tests share: a fixture with a folder of its own and every export setting put
// back, a file's bytes and its copy for a look, a text item, a save through the preview, and the
// failures every writer must come through the same way (a target it cannot create, a save into a
// missing folder, a save that breaks off).

#include "ExportSettingsScope.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrExport.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrev.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of a written file beside the build under the name given, for a look.
inline void CopyForALook(const QString& file, const QString& name)
{
    const QString copy = QStringLiteral(NUVREL_BINARY_DIR "/") + name;
    QFile::remove(copy);
    QFile::copy(file, copy);
}

// A text item as the engine hands it to a writer.
inline TJxQrTextRec TextRec(double x, double y, double width, double height, TAlignment alignment,
                            const QString& text, const TFont& font)
{
    TJxQrTextRec rec;
    rec.Pos = TJxQrExtPoint{x, y};
    rec.Extent = TJxQrExtPoint{width, height};
    rec.Font = FontAttribOf(font);
    rec.Alignment = alignment;
    rec.Text = text;
    return rec;
}

class FilterTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ExportSettingsScope settings;
};

// A writer started on a target it cannot create (in a missing folder, or a folder's own name) is
// aborted, reports the failure once as its own, writes no page and leaves nothing behind. The
// error event is the test's own again afterwards.
template <class Filter>
void ExpectTargetsThatCannotBeCreatedAreReported(const QTemporaryDir& dir, const QString& extension)
{
    struct EventScope {
        TErrorMessageEvent previous = GlobalExportSettings->OnErrorMessage;
        ~EventScope() { GlobalExportSettings->OnErrorMessage = previous; }
    } eventScope;
    QList<QPair<TJxQRExportFilter*, QString>> reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter* sender, const QString& message) {
        reported.append({sender, message});
    };
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const TFont arial(QStringLiteral("Arial"), 10);
    for (const QString& target : {missing + QStringLiteral("/report.") + extension, folder}) {
        reported.clear();
        Filter filter(target);
        filter.Start(2100, 2970, arial);
        EXPECT_TRUE(filter.Aborted()) << target.toStdString();
        filter.NewPage();
        filter.TextOut(100, 100, arial, clNone, taLeftJustify, QStringLiteral("nada"));
        filter.EndPage();
        filter.Finish();
        EXPECT_EQ(filter.PageNumber(), 0) << target.toStdString();
        ASSERT_EQ(reported.size(), 1) << target.toStdString();
        EXPECT_EQ(reported[0].first, &filter);
        EXPECT_TRUE(reported[0].second.startsWith(QStringLiteral("File could not be created!\r\n\r\n")));
        EXPECT_EQ(reported[0].second, LoadResString(JxQrConsts::SFileNotCreated));
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The report saved through its preview's save by the filter that the save offers under the name
// given (with its pattern, "Rich Text Format (*.rtf)").
inline void SaveThroughThePreview(TCustomQuickRep& report, const TQRExportFilterClass* filterClass,
                                  const QString& offeredAs, const QString& target)
{
    TQRPreviewForm form(report);
    EXPECT_TRUE(form.SaveFilterNames().contains(offeredAs))
        << form.SaveFilterNames().join(u',').toStdString();
    form.SaveTo(filterClass, target);
}

// The preview's save of the report into a missing folder reports the failure once, ends normally
// and makes neither the folder nor a file. The error event is the test's own again afterwards.
inline void ExpectAPreviewSaveIntoAMissingFolderIsReported(TCustomQuickRep& report,
                                                           const TQRExportFilterClass* filterClass,
                                                           const QTemporaryDir& dir)
{
    const TErrorMessageEvent previous = GlobalExportSettings->OnErrorMessage;
    QStringList reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter*, const QString& message) {
        reported << message;
    };
    {
        TQRPreviewForm form(report);
        EXPECT_NO_THROW(form.SaveTo(filterClass, dir.filePath(QStringLiteral("missing/report"))));
    }
    GlobalExportSettings->OnErrorMessage = previous;
    EXPECT_EQ(reported, QStringList{LoadResString(JxQrConsts::SFileNotCreated)});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// A save that breaks off (a page written, no Finish: the report engine raised) leaves an older file
// of the same name whole and no other file in its folder.
template <class Filter>
void ExpectABrokenSaveKeepsTheOlderFile(const QTemporaryDir& dir, const QString& name)
{
    const QString file = dir.filePath(name);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older contents");
    }
    {
        const TFont arial(QStringLiteral("Arial"), 10);
        Filter filter(file);
        filter.Start(2100, 2970, arial);
        filter.NewPage();
        filter.TextOut(100, 100, arial, clNone, taLeftJustify, QStringLiteral("half"));
        filter.EndPage();
    }
    EXPECT_EQ(ReadFileBytes(file), QByteArray("older contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}
