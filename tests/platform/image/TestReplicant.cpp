// The test add-on image: one archivable class, a function and a variable to
// look up, and (through sorvane_add_on) the signature it serves.
#include <Archivable.h>
#include <Message.h>

#include <string>

class TTestReplicant : public BArchivable {
public:
    explicit TTestReplicant(BMessage* archive) : BArchivable(archive) {
        const char* label = nullptr;
        if (archive->FindString("label", &label) == B_OK)
            fLabel = label;
    }

    status_t Archive(BMessage* into, bool deep) const override {
        status_t status = BArchivable::Archive(into, deep);
        if (status == B_OK)
            status = into->AddString("label", fLabel.c_str());
        return status;
    }

    static BArchivable* Instantiate(BMessage* archive);

private:
    std::string fLabel;
};

// Out of line, so that the image defines it for hosts to find.
BArchivable* TTestReplicant::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "TTestReplicant"))
        return nullptr;
    return new TTestReplicant(archive);
}

extern "C" {
int sorvane_test_answer() {
    return 42;
}
int sorvane_test_counter = 7;
}
