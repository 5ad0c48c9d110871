/*
 * Tests the way from an object to an archive and back. Archive records the name of the object's
 * class, validate_instantiation compares such a name with an expected one, and instantiate_object
 * uses it to find the class's static Instantiate and make a new object. The sample classes differ
 * in what they offer to that lookup: a working Instantiate, one nested in a namespace, one that
 * refuses, or none. Failures are told apart by errno, since the returned pointer is null in each
 * of them.
 */
#include <Archivable.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

// The classes live outside an anonymous namespace, so that their Instantiate
// has the symbol a host builds from the class name. The test program exports
// its symbols, as a host's own classes would be.
class TSample : public BArchivable {
public:
    TSample() = default;
    // Without a label in the archive, fLabel keeps its initial "made".
    explicit TSample(BMessage* archive) : BArchivable(archive) {
        const char* label = nullptr;
        if (archive->FindString("label", &label) == B_OK)
            fLabel = label;
    }
    // The base class goes first, and its error is passed on before the label is added.
    status_t Archive(BMessage* into, bool deep) const override {
        status_t status = BArchivable::Archive(into, deep);
        return status == B_OK ? into->AddString("label", fLabel.c_str()) : status;
    }
    static BArchivable* Instantiate(BMessage* archive);
    const std::string& Label() const { return fLabel; }

private:
    std::string fLabel = "made";
};

BArchivable* TSample::Instantiate(BMessage* archive) {
    // An archive of another class gives null instead of a half-fitting object.
    return validate_instantiation(archive, "TSample") ? new TSample(archive) : nullptr;
}

// Has no Instantiate of its own, but its archive must still carry its own name and not that of
// TSample.
class TDerivedSample : public TSample {};

namespace outer {
class TInner : public BArchivable {
public:
    static BArchivable* Instantiate(BMessage* archive);
};

BArchivable* TInner::Instantiate(BMessage* archive) {
    // The name is compared with its namespace, exactly as Archive records it.
    return validate_instantiation(archive, "outer::TInner") ? new TInner : nullptr;
}
} // namespace outer

class TNoInstantiate : public BArchivable {};

class TRefuses : public BArchivable {
public:
    static BArchivable* Instantiate(BMessage* archive);
};

BArchivable* TRefuses::Instantiate(BMessage*) {
    return nullptr;
}

namespace {

// Can be archived like the others, but instantiate_object answers B_BAD_VALUE for it.
class TAnonymous : public BArchivable {};

// The flattened bytes allow a message to be compared as a whole before and after a call.
std::string Flat(const BMessage& message) {
    std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    return bytes;
}

std::string ArchivedClass(const BArchivable& object) {
    BMessage archive;
    EXPECT_EQ(object.Archive(&archive, true), B_OK);
    const char* name = nullptr;
    EXPECT_EQ(archive.FindString("class", &name), B_OK);
    return name != nullptr ? name : "";
}

TEST(Archive, RecordsTheClassNameAsWrittenInCode) {
    EXPECT_EQ(ArchivedClass(TSample()), "TSample");
    EXPECT_EQ(ArchivedClass(TDerivedSample()), "TDerivedSample");
    EXPECT_EQ(ArchivedClass(outer::TInner()), "outer::TInner");
    EXPECT_EQ(ArchivedClass(TAnonymous()), "(anonymous namespace)::TAnonymous");
    // The recorded name follows the object's dynamic type, not the type of the reference.
    const BArchivable& viaBase = TDerivedSample();
    EXPECT_EQ(ArchivedClass(viaBase), "TDerivedSample");
    EXPECT_EQ(TNoInstantiate().Archive(nullptr, true), B_BAD_VALUE);
}

TEST(ValidateInstantiation, TrueOnlyForTheArchivedClassAndTouchesNothing) {
    struct Case {
        const char* label;
        std::function<void(BMessage&)> fill;
        const char* className;
        bool expected;
    } cases[] = {
        {"the archived class", [](BMessage& m) { m.AddString("class", "TSample"); }, "TSample",
         true},
        {"another class", [](BMessage& m) { m.AddString("class", "TSample"); }, "TVaxenView",
         false},
        {"a class whose name starts the same", [](BMessage& m) { m.AddString("class", "TSample"); },
         "TSam", false},
        {"the same name in other case", [](BMessage& m) { m.AddString("class", "TSample"); },
         "tsample", false},
        {"no class field", [](BMessage& m) { m.AddString("name", "TSample"); }, "TSample", false},
        {"a class field that is no string", [](BMessage& m) { m.AddInt32("class", 1); }, "TSample",
         false},
        {"no class name to compare", [](BMessage& m) { m.AddString("class", "TSample"); }, nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMessage archive('arch');
        c.fill(archive);
        const std::string before = Flat(archive);
        // An arbitrary value that has to survive the call, whether the answer is true or false.
        errno = 4321;
        EXPECT_EQ(validate_instantiation(&archive, c.className), c.expected);
        EXPECT_EQ(errno, 4321);
        EXPECT_EQ(Flat(archive), before);
    }
    errno = 4321;
    EXPECT_FALSE(validate_instantiation(nullptr, "TSample"));
    EXPECT_EQ(errno, 4321);
}

TEST(InstantiateObject, FindsTheClassInCodeAlreadyLoaded) {
    BMessage archive;
    TSample source;
    ASSERT_EQ(source.Archive(&archive, true), B_OK);
    // A new object starts with "made", so "restored" can only have come through the archive.
    ASSERT_EQ(archive.ReplaceString("label", "restored"), B_OK);
    // A value the call has to overwrite: for a class found in code already loaded, a negative id
    // is expected.
    image_id image = 12345;
    std::unique_ptr<BArchivable> object(instantiate_object(&archive, &image));
    auto* sample = dynamic_cast<TSample*>(object.get());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Label(), "restored");
    EXPECT_LT(image, 0);

    BMessage inner;
    ASSERT_EQ(outer::TInner().Archive(&inner, true), B_OK);
    std::unique_ptr<BArchivable> nested(instantiate_object(&inner));
    EXPECT_NE(dynamic_cast<outer::TInner*>(nested.get()), nullptr);
}

TEST(InstantiateObject, ReportsWhyNoObjectCameBack) {
    struct Case {
        const char* label;
        std::function<void(BMessage&)> fill;
        status_t expected;
    } cases[] = {
        {"a class without Instantiate",
         [](BMessage& m) { ASSERT_EQ(TNoInstantiate().Archive(&m, true), B_OK); },
         B_ENTRY_NOT_FOUND},
        {"an Instantiate that refuses",
         [](BMessage& m) { ASSERT_EQ(TRefuses().Archive(&m, true), B_OK); }, B_ERROR},
        {"a class only this file can name",
         [](BMessage& m) { ASSERT_EQ(TAnonymous().Archive(&m, true), B_OK); }, B_BAD_VALUE},
        {"no class", [](BMessage& m) { m.AddString("label", "x"); }, B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMessage archive;
        c.fill(archive);
        // Cleared for each case, so an error left by the one before cannot pass for the expected
        // one.
        errno = 0;
        EXPECT_EQ(instantiate_object(&archive), nullptr);
        EXPECT_EQ(errno, c.expected);
    }
    errno = 0;
    EXPECT_EQ(instantiate_object(nullptr), nullptr);
    EXPECT_EQ(errno, B_BAD_VALUE);
}

} // namespace
