/*
 * Checks a list of strings, each paired with an object pointer, through lookup of "name=value"
 * lines, copying, editing, sorting and index errors. Each test builds its own lists, so none
 * depends on another having run. Most follow string and pointer together, since an operation that
 * moved one without the other would silently mismatch them.
 */
#include "ini/StringList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Classes::TStringList;

TEST(StringList, ValuesTakesFirstNameEqualIgnoringAsciiCase)
{
    TStringList l;
    l.Add("novalue");
    l.Add("Dir=a");
    l.Add("dir=b=c");
    l.Add("=empty name");
    EXPECT_EQ(l.Values("DIR"), "a");
    EXPECT_EQ(l.IndexOfValueName("dir"), 1);
    EXPECT_EQ(l.Values("novalue"), ""); // a line without "=" never matches
    EXPECT_EQ(l.IndexOfValueName("novalue"), -1);
    EXPECT_EQ(l.Values(""), "empty name");
    // A name ends at the first "=", so "dir=b=c" has the name "dir" and the value "b=c"; asking
    // for "dir=b" finds nothing.
    EXPECT_EQ(l.Values("dir=b"), "");
}

TEST(StringList, AssignAndAddStringsCopyStringsAndObjects)
{
    // Declared before the lists, so the objects outlive the pointers stored in them.
    TObject a, b;
    TStringList src;
    src.AddObject("one", &a);
    src.Add("two");
    src.AddObject("three", &b);

    TStringList dst;
    dst.Add("old");
    dst.AddStrings(src);
    ASSERT_EQ(dst.Count(), 4);
    EXPECT_EQ(dst.Strings(0), "old");
    EXPECT_EQ(dst.Objects(0), nullptr);
    EXPECT_EQ(dst.Objects(1), &a);
    EXPECT_EQ(dst.Objects(2), nullptr);
    EXPECT_EQ(dst.Objects(3), &b);

    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 3);
    EXPECT_EQ(dst.Strings(2), "three");
    EXPECT_EQ(dst.Objects(2), &b);

    dst.AddStrings(dst); // appending a list to itself doubles it
    ASSERT_EQ(dst.Count(), 6);
    EXPECT_EQ(dst.Strings(5), "three");
    // Entries 0 to 2 were repeated as 3 to 5, so index 3 is "one" again, with its object.
    EXPECT_EQ(dst.Objects(3), &a);
}

TEST(StringList, SetStringsKeepsObjectDeleteShiftsBoth)
{
    TObject a, b;
    TStringList l;
    l.AddObject("x", &a);
    l.AddObject("y", &b);
    l.SetStrings(0, "renamed");
    EXPECT_EQ(l.Strings(0), "renamed");
    EXPECT_EQ(l.Objects(0), &a);
    l.Delete(0);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Strings(0), "y");
    EXPECT_EQ(l.Objects(0), &b);
    l.Insert(0, "first");
    EXPECT_EQ(l.Objects(0), nullptr);
    EXPECT_EQ(l.Objects(1), &b);
}

TEST(StringList, SortIsStableAndIgnoresAsciiCase)
{
    TObject o1, o2;
    TStringList l;
    l.Add("b");
    l.AddObject("A", &o1);
    l.Add("_x");
    l.AddObject("a", &o2);
    l.Sort();
    ASSERT_EQ(l.Count(), 4);
    // "_" (0x5F) sorts before "a" (0x61) because letters compare as lower case; against an
    // upper-case "A" (0x41) it would come after.
    EXPECT_EQ(l.Strings(0), "_x");
    // "A" and "a" compare equal, so they keep the order they were added in; the objects show which
    // is which.
    EXPECT_EQ(l.Strings(1), "A");
    EXPECT_EQ(l.Objects(1), &o1);
    EXPECT_EQ(l.Strings(2), "a");
    EXPECT_EQ(l.Objects(2), &o2);
    EXPECT_EQ(l.Strings(3), "b");
}

TEST(StringList, BadIndexRaisesListError)
{
    TStringList l;
    l.Add("only");
    try {
        l.Strings(1);
        FAIL() << "no exception";
    } catch (const Classes::EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
    EXPECT_THROW(l.Delete(-1), Classes::EStringListError);
    EXPECT_THROW(l.SetObjects(5, nullptr), Classes::EStringListError);
    // With one entry, position 1 is just past the end and 2 lies beyond it.
    EXPECT_THROW(l.Insert(2, "x"), Classes::EStringListError);
}

TEST(StringList, SharedEntriesOutliveTheirFirstList)
{
    const char text[] = "k=value in a shared buffer";
    Classes::TTextBuffer buffer(new char[sizeof text]);
    std::memcpy(const_cast<char*>(buffer.get()), text, sizeof text);
    TStringList copy;
    {
        TStringList loaded;
        // The length leaves out the terminating NUL that sizeof counts.
        loaded.AddShared(std::string_view(buffer.get(), sizeof text - 1), buffer);
        // Drops the test's own reference; when the block ends loaded goes too, leaving copy alone
        // to keep the text readable.
        buffer.reset();
        copy.AddStrings(loaded);
    }
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Strings(0), text);
    copy.SetStrings(0, "own");
    EXPECT_EQ(copy.Strings(0), "own");
}

} // namespace
