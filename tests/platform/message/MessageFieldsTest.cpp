/*
 * Exercises a message's fields in memory: adding, finding, replacing, removing, copying, nesting
 * and flattening. A table pairs, for each field type, a function that adds values with one that
 * verifies them, and one test runs each pair against the message itself, a copy, and a message
 * restored from its flattened bytes. Other tests go through the error codes and check that a
 * refused call leaves the message as it was, often by comparing flattened bytes before and after.
 * The helpers build and inspect messages through the public calls, so the tests do not depend on
 * how fields are stored.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The buffer has exactly the size the message asks for, so this also checks that FlattenedSize is
// enough for Flatten. Returning a string lets callers compare two messages byte for byte.
std::string Flat(const BMessage& message) {
    std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    return bytes;
}

// One field type: values added under one name, and a check that finds them all.
struct FieldCase {
    const char* label;
    // The type the field must report through GetInfo, both before flattening and after restoring.
    type_code type;
    // Adds its values under the name "value", in the order verify expects them.
    std::function<void(BMessage&)> add;
    // Runs several times on different messages, so it takes the message as const and keeps no
    // state.
    std::function<void(const BMessage&)> verify;
    // How many values add puts in; GetInfo must report the same number.
    int32 count;
};

BMessage Inner() {
    BMessage inner('innr');
    inner.AddString("text", "inside");
    inner.AddInt32("number", -5);
    return inner;
}

// The message is read out into a separate object and its contents checked there, so this covers
// both the nesting and the fields inside. A failed ASSERT leaves this function only; the caller
// goes on.
void VerifyInner(const BMessage& message, int32 index) {
    BMessage inner;
    ASSERT_EQ(message.FindMessage("value", index, &inner), B_OK);
    EXPECT_EQ(inner.what, uint32('innr'));
    const char* text = nullptr;
    int32 number = 0;
    EXPECT_EQ(inner.FindString("text", &text), B_OK);
    EXPECT_STREQ(text, "inside");
    EXPECT_EQ(inner.FindInt32("number", &number), B_OK);
    EXPECT_EQ(number, -5);
}

// The find argument is the overload that takes an index. Callers name T explicitly, which settles
// which of the overloaded Find methods is meant. A failed find stops the loop, as there would be
// no value to compare.
template <typename T>
void VerifyValues(const BMessage& message, status_t (BMessage::*find)(const char*, int32, T*) const,
                  const std::vector<T>& expected) {
    for (size_t i = 0; i < expected.size(); i++) {
        T value{};
        ASSERT_EQ((message.*find)("value", static_cast<int32>(i), &value), B_OK) << "index " << i;
        // Compared as bytes, so that -0.0 is not taken for 0.0.
        T want = expected[i];
        // Comparing needs want as a real T: with bools, the vector's element is a packed bit
        // behind a proxy, which has no bool to take the address of.
        EXPECT_EQ(std::memcmp(&value, &want, sizeof(T)), 0) << "index " << i;
    }
}

// Built on the first call and shared by later ones, so callers get a reference and must not expect
// a fresh table.
const std::vector<FieldCase>& Cases() {
    static const std::vector<FieldCase> cases = {
        {"strings, empty and UTF-8 included", B_STRING_TYPE,
         [](BMessage& m) {
             m.AddString("value", "first");
             // An empty string is still a value: it takes index 1 and must not be dropped or end
             // the list.
             m.AddString("value", "");
             m.AddString("value", "Grüße, 温度");
         },
         [](const BMessage& m) {
             const char* text = nullptr;
             // Without an index the first value is meant, the same as index 0.
             ASSERT_EQ(m.FindString("value", &text), B_OK);
             EXPECT_STREQ(text, "first");
             ASSERT_EQ(m.FindString("value", 1, &text), B_OK);
             EXPECT_STREQ(text, "");
             ASSERT_EQ(m.FindString("value", 2, &text), B_OK);
             EXPECT_STREQ(text, "Grüße, 温度");
         },
         3},
        {"int8 at its limits", B_INT8_TYPE,
         [](BMessage& m) {
             m.AddInt8("value", std::numeric_limits<int8>::min());
             m.AddInt8("value", std::numeric_limits<int8>::max());
         },
         [](const BMessage& m) {
             VerifyValues<int8>(m, &BMessage::FindInt8, {-128, 127});
         },
         2},
        {"int16 at its limits", B_INT16_TYPE,
         [](BMessage& m) {
             m.AddInt16("value", std::numeric_limits<int16>::min());
             m.AddInt16("value", std::numeric_limits<int16>::max());
         },
         [](const BMessage& m) {
             VerifyValues<int16>(m, &BMessage::FindInt16, {-32768, 32767});
         },
         2},
        {"int32 at its limits", B_INT32_TYPE,
         [](BMessage& m) {
             m.AddInt32("value", std::numeric_limits<int32>::min());
             m.AddInt32("value", 0);
             m.AddInt32("value", std::numeric_limits<int32>::max());
         },
         [](const BMessage& m) {
             VerifyValues<int32>(
                 m, &BMessage::FindInt32,
                 {std::numeric_limits<int32>::min(), 0, std::numeric_limits<int32>::max()});
         },
         3},
        {"int64 beyond 32 bits", B_INT64_TYPE,
         [](BMessage& m) {
             m.AddInt64("value", std::numeric_limits<int64>::min());
             // The low 32 bits of this number are all zero, so a value cut to 32 bits anywhere on
             // the way would come back as 0.
             m.AddInt64("value", int64(1) << 32);
         },
         [](const BMessage& m) {
             VerifyValues<int64>(m, &BMessage::FindInt64,
                                 {std::numeric_limits<int64>::min(), int64(1) << 32});
         },
         2},
        {"floats, negative zero and infinity included", B_FLOAT_TYPE,
         [](BMessage& m) {
             m.AddFloat("value", 1.5f);
             m.AddFloat("value", -0.0f);
             m.AddFloat("value", std::numeric_limits<float>::infinity());
         },
         [](const BMessage& m) {
             VerifyValues<float>(m, &BMessage::FindFloat,
                                 {1.5f, -0.0f, std::numeric_limits<float>::infinity()});
         },
         3},
        {"doubles with all their precision", B_DOUBLE_TYPE,
         [](BMessage& m) {
             m.AddDouble("value", 0.1);
             // The smallest positive double turns into zero if it passes through a float, and 0.1
             // would come back with different low bits.
             m.AddDouble("value", std::numeric_limits<double>::denorm_min());
         },
         [](const BMessage& m) {
             VerifyValues<double>(m, &BMessage::FindDouble,
                                  {0.1, std::numeric_limits<double>::denorm_min()});
         },
         2},
        {"bools", B_BOOL_TYPE,
         [](BMessage& m) {
             m.AddBool("value", true);
             m.AddBool("value", false);
         },
         [](const BMessage& m) {
             VerifyValues<bool>(m, &BMessage::FindBool, {true, false});
         },
         2},
        {"points", B_POINT_TYPE,
         [](BMessage& m) {
             m.AddPoint("value", BPoint(3.5f, -2));
             m.AddPoint("value", BPoint(0, 1e6f));
         },
         [](const BMessage& m) {
             VerifyValues<BPoint>(m, &BMessage::FindPoint, {BPoint(3.5f, -2), BPoint(0, 1e6f)});
         },
         2},
        {"rects, an invalid one included", B_RECT_TYPE,
         [](BMessage& m) {
             m.AddRect("value", BRect(0, 0, 214, 46));
             // A default rect has its right edge left of its left edge. It has to come back just
             // so, without being refused or put in order.
             m.AddRect("value", BRect());
         },
         [](const BMessage& m) {
             VerifyValues<BRect>(m, &BMessage::FindRect, {BRect(0, 0, 214, 46), BRect()});
         },
         2},
        {"nested messages", B_MESSAGE_TYPE,
         [](BMessage& m) {
             BMessage inner = Inner();
             // The inner message is a local that is gone when this function returns, before verify
             // runs, so the outer message has to hold the contents itself.
             m.AddMessage("value", &inner);
             m.AddMessage("value", &inner);
         },
         [](const BMessage& m) {
             VerifyInner(m, 0);
             VerifyInner(m, 1);
         },
         2},
    };
    return cases;
}

// Runs the same verification at three stages: on the message built, on its copy and on the one
// restored from bytes. A failure therefore tells which step lost something, and the trace names
// the type.
TEST(MessageFields, EveryTypeSurvivesFindCopyAndFlattening) {
    for (const FieldCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        BMessage message('test');
        c.add(message);
        type_code type = 0;
        int32 count = 0;
        ASSERT_EQ(message.GetInfo("value", &type, &count), B_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, c.count);
        c.verify(message);

        BMessage copy(message);
        c.verify(copy);

        std::string bytes = Flat(message);
        BMessage restored;
        ASSERT_EQ(restored.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
        EXPECT_EQ(restored.what, uint32('test'));
        ASSERT_EQ(restored.GetInfo("value", &type, &count), B_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, c.count);
        c.verify(restored);
        // Flattening the restored message must give the very same bytes, so the form does not
        // depend on how the message came to be.
        EXPECT_EQ(Flat(restored), bytes);
    }
}

TEST(MessageFields, AllTypesTogetherKeepTheirOrderThroughFlattening) {
    BMessage message('all ');
    for (const FieldCase& c : Cases())
        c.add(message);
    // Every case uses the name "value", so only the first type may be added.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);

    BMessage mixed('mix ');
    mixed.AddString("b", "x");
    mixed.AddInt32("a", 1);
    mixed.AddBool("c", true);
    // The second "b" joins the existing field and does not open a new one, so the names stay in
    // the order of first use: b, a, c.
    mixed.AddString("b", "y");
    std::string bytes = Flat(mixed);
    BMessage restored;
    ASSERT_EQ(restored.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    const char* expectedNames[] = {"b", "a", "c"};
    for (int32 i = 0; i < 3; i++) {
        const char* name = nullptr;
        ASSERT_EQ(restored.GetInfo(B_ANY_TYPE, i, &name, nullptr), B_OK);
        EXPECT_STREQ(name, expectedNames[i]);
    }
    const char* name = nullptr;
    // Three names take the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(restored.GetInfo(B_ANY_TYPE, 3, &name, nullptr), B_BAD_INDEX);
    ASSERT_EQ(restored.GetInfo(B_STRING_TYPE, 0, &name, nullptr), B_OK);
    EXPECT_STREQ(name, "b");
    // A type that no field has is reported as a bad type, even at index 0, and so can be told from
    // an index that is too high.
    EXPECT_EQ(restored.GetInfo(B_DOUBLE_TYPE, 0, &name, nullptr), B_BAD_TYPE);
    // Names are counted, not values: "b" holds two strings and counts once.
    EXPECT_EQ(restored.CountNames(B_STRING_TYPE), 1);
}

// Looks only at failing lookups, where each kind of mistake has its own status or shares
// B_BAD_VALUE for arguments that could not work on any message.
TEST(MessageFields, LookupsReportWhatIsWrong) {
    BMessage message;
    message.AddInt32("count", 7);
    int32 value = 0;
    float wrong = 0;
    // One byte over the limit. A lookup answers B_BAD_VALUE for such a name, whereas an addition
    // answers B_NAME_TOO_LONG.
    const std::string tooLong(BMessage::kMaxNameLength + 1, 'n');
    // The lookups run while this table is being filled; the loop below only compares the statuses
    // they left.
    struct Lookup {
        const char* label;
        status_t status;
        status_t expected;
    } lookups[] = {
        {"a missing name", message.FindInt32("missing", &value), B_NAME_NOT_FOUND},
        {"another type", message.FindFloat("count", &wrong), B_BAD_TYPE},
        {"past the last value", message.FindInt32("count", 1, &value), B_BAD_INDEX},
        {"a negative index", message.FindInt32("count", -1, &value), B_BAD_INDEX},
        {"no name", message.FindInt32(nullptr, &value), B_BAD_VALUE},
        {"an empty name", message.FindInt32("", &value), B_BAD_VALUE},
        {"no place for the value", message.FindInt32("count", nullptr), B_BAD_VALUE},
        {"a name longer than any field's", message.FindInt32(tooLong.c_str(), &value), B_BAD_VALUE},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.label);
        EXPECT_EQ(lookup.status, lookup.expected);
    }
    // The int32 lookups that were given a place shared this variable, so a zero here shows that
    // none of them wrote to it while failing.
    EXPECT_EQ(value, 0);
}

TEST(MessageFields, BadAdditionsAreRefusedAndChangeNothing) {
    BMessage message;
    ASSERT_EQ(message.AddInt32("count", 7), B_OK);
    // The bytes are the reference for "unchanged": they cover the names, the types and the values
    // in one comparison.
    const std::string before = Flat(message);
    const std::string longest(BMessage::kMaxNameLength, 'n');
    const std::string tooLong(BMessage::kMaxNameLength + 1, 'n');
    // Passed with a size of 2, so the missing NUL has to be noticed within that size; reading on
    // for one would leave the array.
    const char unterminated[] = {'a', 'b'};
    // It ends in a NUL as a string should, but four bytes are given and the text stops after one,
    // so the size and the text disagree.
    const char innerNul[] = {'a', '\0', 'b', '\0'};
    const char notAMessage[] = "not a flattened message";
    // A bool's byte may be 0 or 1 only.
    const uint8 notABool = 2;
    const int16 shortValue = 1;
    struct Addition {
        const char* label;
        // Kept as functions, not results, so that the loop can run them one at a time and compare
        // the message after each.
        std::function<status_t()> add;
        status_t expected;
    } additions[] = {
        {"another type under an existing name", [&] { return message.AddFloat("count", 1); },
         B_BAD_TYPE},
        {"no string", [&] { return message.AddString("text", nullptr); }, B_BAD_VALUE},
        {"no name", [&] { return message.AddInt32(nullptr, 1); }, B_BAD_VALUE},
        {"an empty name", [&] { return message.AddInt32("", 1); }, B_BAD_VALUE},
        {"a name one byte too long", [&] { return message.AddInt32(tooLong.c_str(), 1); },
         B_NAME_TOO_LONG},
        {"the wildcard type", [&] { return message.AddData("raw", B_ANY_TYPE, "x", 1); },
         B_BAD_VALUE},
        {"a negative size", [&] { return message.AddData("raw", B_RAW_TYPE, "x", -1); },
         B_BAD_VALUE},
        {"an int32 of two bytes",
         [&] { return message.AddData("raw", B_INT32_TYPE, &shortValue, sizeof(shortValue)); },
         B_BAD_VALUE},
        {"a bool that is neither",
         [&] { return message.AddData("raw", B_BOOL_TYPE, &notABool, 1); }, B_BAD_VALUE},
        {"a string without its NUL",
         [&] { return message.AddData("raw", B_STRING_TYPE, unterminated, 2); }, B_BAD_VALUE},
        {"a string with a NUL inside",
         [&] { return message.AddData("raw", B_STRING_TYPE, innerNul, 4); }, B_BAD_VALUE},
        {"bytes that are no message",
         [&] { return message.AddData("raw", B_MESSAGE_TYPE, notAMessage, sizeof(notAMessage)); },
         B_BAD_VALUE},
        {"no message", [&] { return message.AddMessage("inner", nullptr); }, B_BAD_VALUE},
    };
    for (const Addition& addition : additions) {
        SCOPED_TRACE(addition.label);
        EXPECT_EQ(addition.add(), addition.expected);
        // Checked after each refusal, so a field left half made, such as an empty "raw", is caught
        // at the addition that caused it.
        EXPECT_EQ(Flat(message), before);
    }
    // The limit itself is allowed: a name of kMaxNameLength bytes goes in, and one byte more was
    // refused above.
    EXPECT_EQ(message.AddInt32(longest.c_str(), 1), B_OK);
    // No data is fine when the size is zero and the type is raw. The name "raw" is still free,
    // since the refused additions under it left no field behind.
    EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, nullptr, 0), B_OK);
}

TEST(MessageFields, ReplaceAndRemoveKeepTheOtherValuesInPlace) {
    BMessage message;
    message.AddString("text", "one");
    message.AddString("text", "two");
    message.AddString("text", "three");
    message.AddInt32("number", 1);

    // The new value is much longer than "two", so the value behind it can no longer sit where it
    // did. That is why index 2 is looked up first and index 1 after it.
    ASSERT_EQ(message.ReplaceString("text", 1, "a much longer second value"), B_OK);
    const char* text = nullptr;
    ASSERT_EQ(message.FindString("text", 2, &text), B_OK);
    EXPECT_STREQ(text, "three");
    ASSERT_EQ(message.FindString("text", 1, &text), B_OK);
    EXPECT_STREQ(text, "a much longer second value");
    // Three values have the indexes 0 to 2. Replacing at 3 is an error and does not append.
    EXPECT_EQ(message.ReplaceString("text", 3, "x"), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceInt32("text", 0, 5), B_BAD_TYPE);

    // The values behind the removed one move down by one: the old index 1 becomes 0, and 2 becomes
    // 1.
    ASSERT_EQ(message.RemoveData("text", 0), B_OK);
    ASSERT_EQ(message.FindString("text", 0, &text), B_OK);
    EXPECT_STREQ(text, "a much longer second value");
    ASSERT_EQ(message.FindString("text", 1, &text), B_OK);
    EXPECT_STREQ(text, "three");
    // Index 2 was valid before the removal; with two values left it is the first one past the end.
    EXPECT_EQ(message.RemoveData("text", 2), B_BAD_INDEX);

    // The last value takes its field with it, and the other fields stay found.
    ASSERT_EQ(message.RemoveData("text", 0), B_OK);
    // With the last string gone the whole field goes, so the name is now unknown and not merely
    // empty.
    ASSERT_EQ(message.RemoveData("text", 0), B_OK);
    type_code type = 0;
    EXPECT_EQ(message.GetInfo("text", &type), B_NAME_NOT_FOUND);
    int32 number = 0;
    // "number" was added after "text", so finding it now shows that removing an earlier field did
    // not lose track of later ones.
    ASSERT_EQ(message.ReplaceInt32("number", 0, 9), B_OK);
    ASSERT_EQ(message.FindInt32("number", &number), B_OK);
    EXPECT_EQ(number, 9);
    ASSERT_EQ(message.RemoveName("number"), B_OK);
    EXPECT_EQ(message.RemoveName("number"), B_NAME_NOT_FOUND);
    EXPECT_TRUE(message.IsEmpty());
}

TEST(MessageFields, RemovingAFieldKeepsTheOthersFoundByName) {
    BMessage message;
    // Each field is named after its value, so a lookup that lands on a neighbour after the removal
    // gives a wrong number and not just an error.
    for (int32 i = 0; i < 5; i++)
        message.AddInt32(std::to_string(i).c_str(), i);
    // Removing from the middle leaves a field before the gap and three behind it, and both sides
    // are looked up.
    ASSERT_EQ(message.RemoveName("1"), B_OK);
    for (int32 i : {0, 2, 3, 4}) {
        // Starts at -1, which no field holds, so a find that succeeds without writing is noticed.
        int32 value = -1;
        ASSERT_EQ(message.FindInt32(std::to_string(i).c_str(), &value), B_OK) << i;
        EXPECT_EQ(value, i);
    }
    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
}

TEST(MessageFields, CopiesAreIndependent) {
    BMessage original('orig');
    original.AddString("text", "original");
    // One copy is made by construction and changed afterwards, the other by assignment, after
    // which the original is changed. This way writes are tested in both directions.
    BMessage copy(original);
    copy.ReplaceString("text", "changed");
    copy.AddInt32("extra", 1);
    BMessage assigned;
    assigned = original;
    original.AddBool("late", true);

    const char* text = nullptr;
    ASSERT_EQ(original.FindString("text", &text), B_OK);
    EXPECT_STREQ(text, "original");
    EXPECT_FALSE(original.HasData("extra", B_ANY_TYPE));
    ASSERT_EQ(assigned.FindString("text", &text), B_OK);
    // Still the original text, although the copy replaced its own before this assignment was made.
    EXPECT_STREQ(text, "original");
    EXPECT_FALSE(assigned.HasData("late", B_BOOL_TYPE));
    EXPECT_EQ(assigned.what, uint32('orig'));
}

TEST(MessageFields, NestingStopsAtTheDepthLimit) {
    // Each message put inside the next, from the innermost out.
    BMessage nested('deep');
    // The innermost message already counts as depth 1, so the loop starts at 2 and leaves nested
    // at exactly the limit. With a limit of 3, say, it would run twice.
    for (int32 depth = 2; depth <= BMessage::kMaxNestingDepth; depth++) {
        BMessage outer('deep');
        ASSERT_EQ(outer.AddMessage("inner", &nested), B_OK) << "depth " << depth;
        // The outer message takes the place of the inner one, so each round adds one level around
        // what is there.
        nested = outer;
    }
    BMessage tooDeep;
    // This would be one level more than allowed. The refusal comes when adding, and no field is
    // left behind.
    EXPECT_EQ(tooDeep.AddMessage("inner", &nested), B_BAD_VALUE);
    EXPECT_TRUE(tooDeep.IsEmpty());

    std::string bytes = Flat(nested);
    BMessage restored;
    ASSERT_EQ(restored.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    int32 levels = 1;
    // Each round replaces the message with the one found inside it, so the source is also the
    // destination and the find has to cope with that. The loop ends at the innermost message,
    // which has no "inner", and the count starts at 1 for the outermost.
    while (restored.FindMessage("inner", &restored) == B_OK)
        levels++;
    EXPECT_EQ(levels, BMessage::kMaxNestingDepth);
}

TEST(MessageFields, FlattenNeedsRoomForTheWholeMessage) {
    BMessage message;
    message.AddString("text", "some text");
    // One byte short of what the message needs, the closest size that has to fail.
    std::string bytes(static_cast<size_t>(message.FlattenedSize()) - 1, '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_BAD_VALUE);
    EXPECT_EQ(message.Flatten(nullptr, 100), B_BAD_VALUE);
}

} // namespace
