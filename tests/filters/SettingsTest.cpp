// The export settings: defaults, setters, what a form stores, the registration of the filter classes
// as the offered set changes, the global object and the form component.

#include "filters/JxQrConsts.h"
#include "filters/JxQrExport.h"
#include "filters/JxQrFilters.h"
#include "platform/report/QRExport.h"
#include "platform/report/QtPrinters.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

extern bool SettingsMadeBeforeTheApplication;

namespace
{

// Ten filter classes standing for the writers, one per kind, named after their kind.
template <int Kind> class KindFilter : public TJxQRExportFilter
{
public:
    using TJxQRExportFilter::TJxQRExportFilter;
    // The name carries the kind number, so a list of offered entries such as "kind 1", "kind 4"
    // shows directly which classes are registered and in what order.
    QString GetFilterName() const override { return QStringLiteral("kind %1").arg(Kind); }
};

// The pack expands in sequence order, so the class at index 4 is KindFilter<4>. RegistryLog
// depends on index and kind being equal.
template <int... Kinds> TJxQRFilterClassTable tableOf(std::integer_sequence<int, Kinds...>)
{
    return {FilterClass<KindFilter<Kinds>>()...};
}

// Each call returns the same static table, built on the first call, so the class pointers given to
// the settings are the ones RegistryLog later searches for.
const TJxQRFilterClassTable& kindClasses()
{
    static const TJxQRFilterClassTable table =
        tableOf(std::make_integer_sequence<int, JxQRFilterKindCount>());
    return table;
}

// The registry calls made while it lives, as "+3" and "-2" (kind numbers).
class RegistryLog
{
public:
    // Takes the library's single OnChange slot and captures this, so the log must stay in place
    // while hooked, and two logs cannot listen at once.
    RegistryLog()
    {
        QRExportFilterLibrary().OnChange = [this](bool added, const TQRExportFilterClass* cls) {
            const auto& table = kindClasses();
            const int kind = static_cast<int>(std::find(table.begin(), table.end(), cls) - table.begin());
            calls << QString(QChar(added ? u'+' : u'-')) + QString::number(kind);
        };
    }
    // Clears the slot because the handler points into this object. A handler set before the log
    // was made is not brought back.
    ~RegistryLog() { QRExportFilterLibrary().OnChange = nullptr; }
    // Hands over the calls and leaves the list empty, so each check sees just what happened since
    // the previous Take.
    QStringList Take() { return std::exchange(calls, {}); }

    QStringList calls;
};

// RTF is kind 2 in the table, which is why dropping it is logged as "-2".
const TJxQRVisibleFilters AllButRTF = TJxQRVisibleFilters::All().Without(fkRTF);

TEST(ExportSettingsTest, RegistersTheKindsInOrderAndChangesOnlyWhatChanges)
{
    // The writers the global settings registered stay out of the registry for this test.
    GlobalExportSettings->SetVisibleFilters(TJxQRVisibleFilters());
    // Made after the global settings have withdrawn their classes, so those removals are not in
    // the log, and declared outside the inner block so that it still listens when the settings are
    // destroyed.
    RegistryLog log;
    {
        TJxQRExportSettings settings(kindClasses());
        EXPECT_EQ(log.Take(), (QStringList{"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9"}));
        EXPECT_EQ(settings.VisibleFilters(), TJxQRVisibleFilters::All());
        // One bit per kind: ten kinds give 2^10 - 1 = 1023.
        EXPECT_EQ(settings.VisibleFilters().Value(), 1023u);

        settings.SetVisibleFilters(AllButRTF);
        EXPECT_EQ(log.Take(), (QStringList{"-2"}));
        // Writing the set already in force must not touch the registry, neither removing nor
        // adding again.
        settings.SetVisibleFilters(AllButRTF);
        EXPECT_EQ(log.Take(), QStringList());
        settings.SetVisibleFilters(TJxQRVisibleFilters::All());
        EXPECT_EQ(log.Take(), (QStringList{"+2"}));
        // Removals first, then additions, each in kind order.
        settings.SetVisibleFilters(TJxQRVisibleFilters().With(fkWMF).With(fkHTML));
        // From all ten kinds to HTML and WMF: kinds 0 and 9 stay registered and cause no call, the
        // eight between them go.
        EXPECT_EQ(log.Take(), (QStringList{"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8"}));
        settings.SetVisibleFilters(TJxQRVisibleFilters().With(fkPDF).With(fkText));
        // The old set {0, 9} and the new set {1, 4} share nothing, so both old kinds leave before
        // the new ones arrive, although 1 and 4 sort before 9.
        EXPECT_EQ(log.Take(), (QStringList{"-0", "-9", "+1", "+4"}));
        // The save dialog offers the registered classes in the order they came.
        QStringList offered;
        for (const auto& entry : QRExportFilterLibrary().Entries())
            offered << entry.Name;
        EXPECT_EQ(offered, (QStringList{"kind 1", "kind 4"}));
    }
    // Freeing the settings withdraws what is still registered.
    EXPECT_EQ(log.Take(), (QStringList{"-1", "-4"}));
    // Holds only because the global settings were emptied at the start of the test.
    EXPECT_TRUE(QRExportFilterLibrary().Filters().isEmpty());
    // Puts the full set back, which the test of the global settings below expects. The checks
    // above are EXPECTs, which do not leave the function, so this line runs even when one of them
    // fails.
    GlobalExportSettings->SetVisibleFilters(TJxQRVisibleFilters::All());
}

TEST(ExportSettingsTest, TheGlobalSettingsExistFromTheStartAndOfferOnlyWritersThatExist)
{
    EXPECT_TRUE(SettingsMadeBeforeTheApplication);
    ASSERT_NE(GlobalExportSettings, nullptr);
    EXPECT_EQ(GlobalExportSettings->VisibleFilters(), TJxQRVisibleFilters::All());
    // A kind is offered once its writer's class is in the table.
    QList<const TQRExportFilterClass*> built;
    // The table keeps a slot for each kind and a null where there is no writer. Skipping the nulls
    // while keeping table order gives exactly the list the library should hold.
    for (const TQRExportFilterClass* cls : JxQRFilterClasses())
        if (cls) built << cls;
    EXPECT_NE(JxQRFilterClasses()[fkPDF], nullptr);
    EXPECT_EQ(QRExportFilterLibrary().Filters(), built);
}

TEST(ExportSettingsTest, Defaults)
{
    // An empty table leaves this object no writer to offer, so the defaults can be read without
    // disturbing the library.
    TJxQRExportSettings settings(TJxQRFilterClassTable{});
    const TJxQRHTMLSettings& html = settings.HTML();
    EXPECT_EQ(html.FirstLinkText(), QStringLiteral("First"));
    EXPECT_EQ(html.PrevLinkText(), QStringLiteral("Previous"));
    EXPECT_EQ(html.NextLinkText(), QStringLiteral("Next"));
    EXPECT_EQ(html.LastLinkText(), QStringLiteral("Last"));
    EXPECT_EQ(html.ExportImageFormat(), ifJPG);
    EXPECT_TRUE(html.ShowNavigator());
    EXPECT_TRUE(html.PageEndLines());
    EXPECT_FALSE(html.SingleFile());
    EXPECT_TRUE(html.OptimizeForIE());
    EXPECT_EQ(html.NavigatorType(), ntFixedToScreen);
    EXPECT_EQ(html.Creator(), QStringLiteral("QuickReport"));
    EXPECT_TRUE(html.ExportImages());
    EXPECT_EQ(html.JPEGQuality(), 100);
    EXPECT_EQ(html.ImageDPI(), -1);
    EXPECT_EQ(html.ImagePixelFormat(), pf24bit);
    EXPECT_TRUE(html.OptimizeBackgroundPainting());
    EXPECT_EQ(settings.PDF().ExportImageFormat(), ifBMP);
    EXPECT_TRUE(settings.PDF().Compressed());
    EXPECT_EQ(settings.PDF().CompressionMethod(), cmMaxCompress);
    EXPECT_EQ(settings.PDF().FontEncoding(), feWinAnsiEncoding);
    EXPECT_EQ(settings.RTF().ExportImageFormat(), ifJPG);
    EXPECT_EQ(settings.Excel().LineSpacing(), lsOneBlank);
    EXPECT_TRUE(settings.Excel().SetCellAttributes());
    EXPECT_TRUE(settings.Text().SingleFile());
    EXPECT_TRUE(settings.Text().PageBreaks());
    EXPECT_DOUBLE_EQ(settings.Text().XScaleFactor(), 1.0);
    EXPECT_FALSE(settings.GIF().Monochrome());
    EXPECT_EQ(settings.BMP().PixelFormat(), pf24bit);
    EXPECT_TRUE(settings.JPEG().ProgressiveEncoding());
    EXPECT_EQ(settings.JPEG().Quality(), 100);
    EXPECT_TRUE(settings.EMF().FillUnusedArea());
    // EMF and WMF are two objects.
    settings.EMF().SetFillUnusedArea(false);
    EXPECT_TRUE(settings.WMF().FillUnusedArea());
    EXPECT_NE(&settings.EMF(), &settings.WMF());
    EXPECT_FALSE(bool(settings.OnBeginJob));
    EXPECT_FALSE(bool(settings.OnErrorMessage));
    // Writing a per-format property copies into the object it owns, which stays the same.
    TJxQRPDFSettings pdf;
    pdf.SetAuthor(QStringLiteral("Nómina"));
    // The address is taken before the write, so the check after it can tell a copy into the owned
    // object from a replacement, which would leave earlier references dangling.
    TJxQRPDFSettings* owned = &settings.PDF();
    settings.SetPDF(pdf);
    EXPECT_EQ(&settings.PDF(), owned);
    EXPECT_EQ(settings.PDF().Author(), QStringLiteral("Nómina"));
    // A JPEG quality stays in its range.
    settings.JPEG().SetQuality(0);
    // Out-of-range values are clamped, not refused: 0 becomes 1 here, and 250 becomes 100 below.
    EXPECT_EQ(settings.JPEG().Quality(), 1);
    settings.HTML().SetJPEGQuality(250);
    EXPECT_EQ(settings.HTML().JPEGQuality(), 100);
}

TEST(ExportSettingsTest, PdfAndRtfRefuseTheGifFormatThroughReportError)
{
    // The handler below captures locals by reference, so the saved one is put back before the
    // first ASSERT, which could leave the function early.
    const TErrorMessageEvent saved = GlobalExportSettings->OnErrorMessage;
    std::vector<std::pair<TJxQRExportFilter*, QString>> reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter* sender, const QString& message) {
        reported.emplace_back(sender, message);
    };
    TJxQRPDFSettings pdf;
    pdf.SetExportImageFormat(ifGIF);
    // A refused format leaves the current value alone, here the BMP default.
    EXPECT_EQ(pdf.ExportImageFormat(), ifBMP);
    pdf.SetExportImageFormat(ifJPG);
    EXPECT_EQ(pdf.ExportImageFormat(), ifJPG);
    TJxQRRTFSettings rtf;
    // The RTF default is JPG. Starting from BMP shows that a refusal keeps the value in force and
    // does not fall back to the default.
    rtf.SetExportImageFormat(ifBMP);
    rtf.SetExportImageFormat(ifGIF);
    EXPECT_EQ(rtf.ExportImageFormat(), ifBMP);
    GlobalExportSettings->OnErrorMessage = saved;
    ASSERT_EQ(reported.size(), 2u);
    // The settings object was changed directly, with no filter at work, so the handler gets a null
    // sender and must cope with it.
    EXPECT_EQ(reported[0].first, nullptr);
    EXPECT_EQ(reported[0].second, QStringLiteral("The PDF export supports only JPEG and BMP image formats"));
    EXPECT_EQ(reported[1].second, QStringLiteral("The RTF export supports only JPEG and BMP image formats"));

    // Without a handler: an error box.
    std::vector<vcl::MessageRecord> boxes;
    vcl::MessageBoxes::SetAnswerer([&](const vcl::MessageRecord& box) {
        boxes.push_back(box);
        return int(mrOk);
    });
    pdf.SetExportImageFormat(ifGIF);
    // Removed before the ASSERT for the same reason as the handler above: it refers to the local
    // list of boxes.
    vcl::MessageBoxes::SetAnswerer(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The PDF export supports only JPEG and BMP image formats"));
}

TEST(ExportSettingsTest, AFormStoresWhatDiffersFromTheDefaults)
{
    TJxQRHTMLSettings html;
    EXPECT_TRUE(html.StoredProperties().isEmpty());
    html.SetCreator(QStringLiteral("QuickReport"));
    // What counts is the value, not whether the setter was called: writing the default text leaves
    // the property unstored.
    EXPECT_FALSE(html.IsCreatorStored());
    html.SetCreator(QStringLiteral("Nuvrel"));
    html.SetFirstLinkText(QStringLiteral("Primera"));
    html.SetSingleFile(true);
    html.SetTitle(QStringLiteral("Reporte"));
    // The names come in a fixed order, not in the order of the setters: Title was set last but is
    // listed second.
    EXPECT_EQ(html.StoredProperties(), (QStringList{"Creator", "Title", "FirstLinkText", "SingleFile"}));
    TJxQRTextSettings text;
    EXPECT_EQ(text.StoredProperties(), (QStringList{"XScaleFactor"})); // floats always
    TJxQRRTFSettings rtf;
    rtf.SetExportImageFormat(ifBMP);
    rtf.SetOptimizeBackgroundPainting(false);
    EXPECT_EQ(rtf.StoredProperties(), (QStringList{"OptimizeBackgroundPainting", "ExportImageFormat"}));
}

// The global settings replaced by ones over the stand-in classes for one test.
class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = GlobalExportSettings;
        GlobalExportSettings = new TJxQRExportSettings(kindClasses());
    }
    void TearDown() override
    {
        delete GlobalExportSettings;
        GlobalExportSettings = saved_;
    }

private:
    TJxQRExportSettings* saved_ = nullptr;
};

TEST_F(ComponentTest, EveryComponentShowsAndChangesTheOneGlobalSettings)
{
    // On the heap so that it can be freed in the middle of the test while the other component
    // lives on.
    auto* one = new TJxQRFilters;
    TJxQRFilters two;
    one->PDF().SetJPEGQuality(42);
    EXPECT_EQ(two.PDF().JPEGQuality(), 42);
    EXPECT_EQ(GlobalExportSettings->PDF().JPEGQuality(), 42);
    EXPECT_EQ(&one->WMF(), &GlobalExportSettings->WMF());

    RegistryLog log;
    two.SetVisibleFilters(AllButRTF);
    EXPECT_EQ(log.Take(), (QStringList{"-2"}));
    // The same value again, as a second window holding the component would write it: nothing.
    one->SetVisibleFilters(AllButRTF);
    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(one->VisibleFilters(), AllButRTF);

    int encoded = 0;
    one->SetOnEncodeGraphic([&](TJxQRExportFilter*, QObject*, bool& unique, int&) {
        ++encoded;
        unique = false;
    });
    // Both setters accept a value and ignore it: the texts read back below are unchanged, and
    // neither property is listed as stored.
    one->SetAbout(QStringLiteral("changed"));
    one->SetVersion(QStringLiteral("9"));
    EXPECT_EQ(one->About(), JxQrAboutText());
    EXPECT_TRUE(
        one->About().startsWith(QStringLiteral("JxQRFilters - WYSIWYG Export Filters for QuickReport (")));
    EXPECT_EQ(one->Version(), QStringLiteral("2.11"));

    const QStringList stored = one->StoredProperties();
    // Stored because 42 differs from the default. Sub-object properties are listed with their
    // owner's name and a dot, and an event counts as stored once it has a handler.
    EXPECT_TRUE(stored.contains(QStringLiteral("PDF.JPEGQuality")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Text.XScaleFactor")));
    EXPECT_TRUE(stored.contains(QStringLiteral("VisibleFilters")));
    EXPECT_TRUE(stored.contains(QStringLiteral("OnEncodeGraphic")));
    EXPECT_FALSE(stored.contains(QStringLiteral("OnBeginJob")));
    EXPECT_FALSE(stored.contains(QStringLiteral("About")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Version")));
    EXPECT_FALSE(stored.contains(QStringLiteral("PDF.Creator")));

    // Freeing a component changes nothing: the settings and the events stay.
    delete one;
    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(GlobalExportSettings->PDF().JPEGQuality(), 42);
    // The handler is called below, so an empty one must end the test here.
    ASSERT_TRUE(bool(GlobalExportSettings->OnEncodeGraphic));
    bool unique = true;
    int reuse = -1;
    // The two null pointers are harmless since the lambda assigned above uses neither. It sets
    // unique to false and leaves reuse alone.
    GlobalExportSettings->OnEncodeGraphic(nullptr, nullptr, unique, reuse);
    EXPECT_EQ(encoded, 1);
    EXPECT_FALSE(unique);
}

TEST(ResourceTextTest, TextsByIdentifier)
{
    using namespace JxQrConsts;
    const std::pair<int, const char*> texts[] = {
        {65523, "QuickReport"},
        {65528, "First Page"},
        {65531, "Last Page"},
        {65532, "HTML Document"},
        {65533, "Adobe Acrobat Document"},
        {65535, "Microsoft Excel Worksheet"},
        {65504, "Text Document"},
        {65509, "Windows Metafile"},
        {65512, "The PDF export supports only JPEG and BMP image formats"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(LoadResString(id), QString::fromLatin1(text)) << id;
    EXPECT_EQ(
        LoadResString(SCSSFileNotCreated),
        QStringLiteral("CSS File could not be created!\r\n\r\nPossible cause: It could be in use by some "
                       "other application.\r\n\r\nSolution: Re-try the failed operation after closing the "
                       "other application or specify another file name."));
    // An identifier without a text gives an empty string and raises nothing.
    EXPECT_EQ(LoadResString(1), QString());
    EXPECT_EQ(ScreenPixelsPerInch, 96);
}

} // namespace
