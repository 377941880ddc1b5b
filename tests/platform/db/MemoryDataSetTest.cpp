// The in-memory table: typed rows, editing, the required-field and conversion errors, Locate.

#include "platform/db/MemoryDataSet.h"
#include "platform/db/Errors.h"

#include <gtest/gtest.h>

using namespace db;

namespace
{

// Code, name and hire date of a few employees, the name required.
class MemoryDataSetTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the edits of one test are not seen by
    // another. The order of the definitions gives the positions 0 to 3 that the tests pass to
    // Fields().
    void SetUp() override
    {
        set.AddFieldDef("COD_EMPL", TFieldType::ftInteger);
        // The size of 10 is the length at which long names are cut, and the last argument is what
        // makes Post refuse a null name.
        set.AddFieldDef("NOM_EMPL", TFieldType::ftString, 10, true);
        set.AddFieldDef("FEC_INGR", TFieldType::ftDate);
        set.AddFieldDef("SALARIO", TFieldType::ftFloat);
        // The definitions have to come first: once the set is open, AddFieldDef throws.
        set.CreateDataSet();
        set.AppendRecord({1, "Ana", QDate(2020, 1, 15), 1000.5});
        set.AppendRecord({2, "Luis", QDate(2021, 3, 1), 2000});
        // The lower-case name and the null salary are there for the Locate cases on letter case,
        // partial keys and null.
        set.AppendRecord({3, "ana maria", QDate(2022, 7, 9), QVariant()});
    }
    // Walks the whole set and so moves the cursor to the end. A test that needs a certain row
    // afterwards has to go to it again.
    QStringList names()
    {
        QStringList out;
        for (set.First(); !set.Eof(); set.Next())
            out << set.FieldByName("nom_empl")->AsString();
        return out;
    }
    TMemoryDataSet set;
};

TEST_F(MemoryDataSetTest, AppendedRowsKeepTypedValuesInOrder)
{
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(names(), (QStringList{"Ana", "Luis", "ana maria"}));
    set.First();
    EXPECT_EQ(set.Fields(0)->Value().typeId(), QMetaType::Int);
    EXPECT_EQ(set.Fields(2)->Value().typeId(), QMetaType::QDate);
    EXPECT_DOUBLE_EQ(set.Fields(3)->AsFloat(), 1000.5);
    set.Last();
    EXPECT_TRUE(set.Fields(3)->IsNull());
    // Text given for typed fields is converted once, on the way in.
    set.AppendRecord({"4", "Eva", "05/06/2023", "12.25"});
    // AppendRecord leaves the new row current, so it is read here without moving. The date text is
    // taken day first: 05/06/2023 is 5 June.
    EXPECT_EQ(set.Fields(0)->Value(), QVariant(4));
    EXPECT_EQ(set.Fields(2)->Value(), QVariant(QDate(2023, 6, 5)));
    EXPECT_DOUBLE_EQ(set.Fields(3)->AsFloat(), 12.25);
}

TEST_F(MemoryDataSetTest, EditPostAndCancelChangeOnlyTheCurrentRow)
{
    // Record numbers count from 1, so this is Luis.
    set.SetRecNo(2);
    set.Edit();
    EXPECT_EQ(set.State(), TDataSetState::dsEdit);
    set.FieldByName("NOM_EMPL")->SetAsString("Luisa");
    EXPECT_EQ(set.FieldByName("NOM_EMPL")->AsString(), "Luisa"); // the buffer shows the edit
    set.Post();
    EXPECT_EQ(set.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(set.RecNo(), 2);

    // Post kept the cursor on row 2, so the cancelled edit falls on the same row and has to leave
    // the "Luisa" posted before.
    set.Edit();
    set.FieldByName("NOM_EMPL")->SetAsString("Nadie");
    set.Cancel();
    EXPECT_EQ(names(), (QStringList{"Ana", "Luisa", "ana maria"}));
}

TEST_F(MemoryDataSetTest, MovingAwayPostsAModifiedRecordAndDropsAnUntouchedNewOne)
{
    set.First();
    set.Edit();
    set.Fields(1)->SetAsString("Ana B");
    set.Next(); // posts
    EXPECT_EQ(set.RecNo(), 2);
    set.Append();
    set.First(); // nothing was written: the new record goes
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(names().first(), "Ana B");
}

TEST_F(MemoryDataSetTest, InsertPlacesTheRowBeforeTheCurrentOneAndDeleteRemovesIt)
{
    set.SetRecNo(2);
    // The new row takes number 2 and Luis moves to 3.
    set.Insert();
    set.Fields(0)->SetAsInteger(9);
    set.Fields(1)->SetAsString("Nuevo");
    set.Post();
    EXPECT_EQ(set.RecNo(), 2);
    EXPECT_EQ(names(), (QStringList{"Ana", "Nuevo", "Luis", "ana maria"}));
    // names() left the cursor at the end, so the row has to be chosen again before Delete.
    set.SetRecNo(2);
    set.Delete();
    EXPECT_EQ(names(), (QStringList{"Ana", "Luis", "ana maria"}));
}

TEST_F(MemoryDataSetTest, PostRefusesANullRequiredFieldAndKeepsTheRecord)
{
    set.Append();
    // Only the code is written; the name stays null, which is what Post objects to.
    set.Fields(0)->SetAsInteger(5);
    try {
        set.Post();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NOM_EMPL' must have a value");
    }
    // A refused Post leaves the set inserting with its buffer intact, so filling in the name and
    // posting again is enough.
    EXPECT_EQ(set.State(), TDataSetState::dsInsert);
    EXPECT_EQ(set.Fields(0)->AsInteger(), 5);
    set.Fields(1)->SetAsString("Rosa");
    set.Post();
    EXPECT_EQ(set.RecordCount(), 4);
}

TEST_F(MemoryDataSetTest, BeforePostCanFillARequiredField)
{
    // The handler has to run before the check of required fields, or this Post would throw as in
    // the test above.
    set.BeforePost = [](TDataSet* ds) {
        if (ds->FieldByName("NOM_EMPL")->IsNull()) ds->FieldByName("NOM_EMPL")->SetAsString("(sin)");
    };
    set.OnNewRecord = [](TDataSet* ds) { ds->FieldByName("COD_EMPL")->SetAsInteger(100); };
    set.Append();
    set.Fields(3)->SetAsFloat(1);
    set.Post();
    set.Last();
    EXPECT_EQ(set.Fields(0)->AsInteger(), 100);
    EXPECT_EQ(set.Fields(1)->AsString(), "(sin)");
}

TEST_F(MemoryDataSetTest, BadValuesGiveTheLayersMessages)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* message;
    };
    // The first four values cannot be converted at all. The last one is a proper integer but above
    // 2147483647, so it gets the message with the range and the field's name.
    const Case cases[] = {
        {"COD_EMPL", "12a", "'12a' is not a valid integer value"},
        {"COD_EMPL", "1.5", "'1.5' is not a valid integer value"},
        {"SALARIO", "mil", "'mil' is not a valid floating point value"},
        {"FEC_INGR", "31/02/2020", "'31/02/2020' is not a valid date and time"},
        {"COD_EMPL", qint64(3000000000),
         "3000000000 is not a valid value for field 'COD_EMPL'. "
         "The allowed range is -2147483648 to 2147483647"},
    };
    set.First();
    set.Edit();
    for (const Case& c : cases) {
        try {
            set.FieldByName(c.field)->SetValue(c.value);
            ADD_FAILURE() << c.field << " accepted " << c.value.toString().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Five refused values must not count as a change to the record.
    EXPECT_FALSE(set.Modified());
    set.Cancel();
}

TEST_F(MemoryDataSetTest, StringFieldsCutTextToTheirSizeAndSmallintsHaveTheirRange)
{
    set.First();
    set.Edit();
    set.Fields(1)->SetAsString("Un nombre demasiado largo");
    // Ten characters remain, the last of them the blank after "nombre".
    EXPECT_EQ(set.Fields(1)->AsString(), "Un nombre ");
    set.Cancel();

    TMemoryDataSet small;
    small.AddFieldDef("N", TFieldType::ftSmallint);
    small.CreateDataSet();
    small.Append();
    // A 16-bit field ends at 32767, so 40000 is refused, while the lowest value, -32768, is
    // accepted.
    EXPECT_THROW(small.Fields(0)->SetAsInteger(40000), EDatabaseError);
    small.Fields(0)->SetAsInteger(-32768);
    small.Post();
    EXPECT_EQ(small.Fields(0)->AsInteger(), -32768);
}

TEST_F(MemoryDataSetTest, WritingOutsideEditModeAndEditingWhenClosedAreRefused)
{
    set.First();
    // The set is only browsing here, as Edit was not called.
    EXPECT_THROW(set.Fields(1)->SetAsString("x"), EDatabaseError);
    EXPECT_THROW(set.AddFieldDef("X", TFieldType::ftString, 5), EDatabaseError);
    set.Close();
    EXPECT_THROW(set.Edit(), EDatabaseError);
    set.Open(); // the rows belong to the set
    EXPECT_EQ(set.RecordCount(), 3);
}

TEST_F(MemoryDataSetTest, EmptyDataSetRemovesTheRowsAndKeepsTheSetOpen)
{
    set.EmptyDataSet();
    EXPECT_TRUE(set.Active());
    EXPECT_EQ(set.RecordCount(), 0);
    EXPECT_TRUE(set.Eof());
    // With no current row a field reads as null instead of throwing.
    EXPECT_TRUE(set.Fields(0)->IsNull());
    set.AppendRecord({7, "Otra"});
    EXPECT_EQ(set.RecordCount(), 1);
}

TEST_F(MemoryDataSetTest, LocateFindsByOneOrMoreFields)
{
    struct Case {
        const char* fields;
        QVariantList values;
        int options;
        int recNo; // 0: not found
    };
    // Without options the whole text must match, case included: "ana" finds neither "Ana" nor "ana
    // maria". A text that is no number, such as "dos", is simply not found.
    const Case cases[] = {
        {"COD_EMPL", {2}, loNone, 2},
        {"cod_empl", {"3"}, loNone, 3}, // field names without regard to case; text for a number
        {"COD_EMPL", {2.0}, loNone, 2},
        {"NOM_EMPL", {"ana"}, loNone, 0},
        {"NOM_EMPL", {"ana"}, loCaseInsensitive, 1},
        {"NOM_EMPL", {"ana m"}, loPartialKey, 3},
        {"NOM_EMPL", {"ANA M"}, loPartialKey | loCaseInsensitive, 3},
        {"COD_EMPL;FEC_INGR", {2, QDate(2021, 3, 1)}, loNone, 2},
        {"COD_EMPL;FEC_INGR", {2, QDate(2021, 3, 2)}, loNone, 0},
        {"SALARIO", {QVariant()}, loNone, 3}, // null finds null
        {"COD_EMPL", {"dos"}, loNone, 0},
    };
    for (const Case& c : cases) {
        // Each search starts from row 1, so a failed one can be seen to leave the cursor where it
        // was.
        set.SetRecNo(1);
        const bool found = set.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0) << c.fields;
        EXPECT_EQ(set.RecNo(), c.recNo ? c.recNo : 1) << c.fields;
    }
    // An unknown field name is an error, unlike a value that is not found.
    EXPECT_THROW(set.Locate("NO_EXISTE", QVariant(1)), EDatabaseError);
}

TEST(MemoryDataSet, ASetWithoutFieldsOpens)
{
    TMemoryDataSet none;
    none.CreateDataSet();
    EXPECT_TRUE(none.Active());
    EXPECT_EQ(none.FieldCount(), 0);
    EXPECT_TRUE(none.IsEmpty());
}

} // namespace
